// Re-enabling, renumbering and labelling a logical drive through its controller: the commands
// and buffers sent, arguments refused before anything is written, trees and availability.
#include <cstring>

#include "operations/writereenablelogicaldrive.h"
#include "operations/writerenumberlogicaldrive.h"
#include "operations/writesetlogicaldrivename.h"
#include "tests/operations/settings_controller.h"

namespace logicaldrivesettings_test {

using namespace SettingsTesting;
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
using Strings = std::vector<std::string>;

// Three logical drive operations run against a scripted controller that records every request, and
// the tests compare opcodes, units and buffer bytes with what is expected. Each test builds the
// controller first, then an array on it, then a logical drive on the array, and only then performs
// the operation. Loops over cases build a new controller each time, so the recorded requests
// belong to one case. Capability trees and filters are asked directly, without performing
// anything.
TEST(ReenableLogicalDrive, AnExpandFailureIsBypassedBeforeAMediaExchangeIsAccepted) {
    struct Case {
        bool expandFailure, mediaExchange;
        std::vector<unsigned int> sent;
    };
    // With both conditions set only 0x52 goes out, so the media exchange is not accepted in the
    // same run. With neither set the operation still succeeds but sends nothing.
    const Case cases[] = {{true, true, {0x52}}, {true, false, {0x52}}, {false, true, {0xE0}}, {false, false, {}}};
    for (const Case& c : cases) {
        ScriptedController controller;
        // Drive number 3 rather than 0, so that a unit left at its zero default would fail the
        // check below.
        const DevicePtr drive = ScriptedController::addLogicalDrive(controller.addArray({0, 1}), 3);
        if (c.expandFailure) set(drive, LD::ATTR_NAME_EXPAND_FAILURE, LD::ATTR_VALUE_EXPAND_FAILURE_TRUE);
        if (c.mediaExchange) set(drive, LD::ATTR_NAME_MEDIA_EXCHANGE_READY, LD::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE);
        EXPECT_TRUE(performOn(drive, new Operations::WriteReenableLogicalDrive()));
        EXPECT_EQ(controller.opcodes(), c.sent);
        // Guards the indexing: the last case sends nothing and sent()[0] would read past an empty
        // list.
        if (!c.sent.empty()) {
            EXPECT_EQ(controller.sent()[0].unit, 3u);
            EXPECT_EQ(controller.sent()[0].transferType, BMICDevice::BMICRequest::NONE);
        }
    }
}

TEST(ReenableLogicalDrive, OnlyADisabledDriveOnAHealthyArrayIsOffered) {
    ScriptedController controller;
    const DevicePtr array = controller.addArray({0, 1});
    const DevicePtr drive = ScriptedController::addLogicalDrive(array, 0);
    // The filter outlives the temporary operation through the shared pointer and is applied again
    // after each change.
    const Common::shared_ptr<Core::Filter> filter = Operations::WriteReenableLogicalDrive().pFilter();
    set(drive, LD::ATTR_NAME_EXPAND_FAILURE, LD::ATTR_VALUE_EXPAND_FAILURE_TRUE);
    // The drive already has its expand failure here, yet the array's status decides first.
    EXPECT_EQ(reasonOf(filter->apply(drive)), "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK");
    set(array, A::ATTR_NAME_STATUS, A::ATTR_VALUE_STATUS_OK);
    EXPECT_EQ(reasonOf(filter->apply(drive)), "available");
    // An absent attribute counts as no failure, so the drive is no longer offered although its
    // array is fine.
    drive->Clear(Common::string(LD::ATTR_NAME_EXPAND_FAILURE));
    EXPECT_EQ(reasonOf(filter->apply(drive)), "ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_DISABLED");
}

Core::OperationReturn renumber(const DevicePtr& drive, const char* number) {
    Operations::WriteRenumberLogicalDrive* operation = new Operations::WriteRenumberLogicalDrive();
    // A null number leaves the argument out altogether, which is a different case from an invalid
    // one.
    if (number) setArgument(*operation, LD::ATTR_NAME_DRIVE_NUMBER, number);
    return performOn(drive, operation);
}

TEST(RenumberLogicalDrive, TheDriveAndTheHolderOfItsNewNumberSwapAndEveryOtherDriveKeepsItsOwn) {
    // Each list is the start of the expected table. For "2", entries 0 and 2 swap and give 2, 1,
    // 0, 3. No drive holds 2 or 7, but the entries swap all the same. "0" is the drive's own
    // number, and the unchanged table is still sent.
    const std::pair<const char*, std::vector<unsigned int>> cases[] = {
        {"2", {2, 1, 0, 3}}, {"0", {0, 1, 2, 3}}, {"7", {7, 1, 2, 3, 4, 5, 6, 0}}};
    for (const auto& c : cases) {
        ScriptedController controller;
        const DevicePtr array = controller.addArray({0, 1});
        const DevicePtr drive = ScriptedController::addLogicalDrive(array, 0);
        ScriptedController::addLogicalDrive(array, 1);
        ASSERT_TRUE(renumber(drive, c.first));
        ASSERT_EQ(controller.opcodes(), std::vector<unsigned int>{0x56});
        const std::vector<unsigned char>& table = controller.command(0x56).bytes;
        ASSERT_EQ(table.size(), 512u);
        for (unsigned int n = 0; n < 32; ++n) {
            // Past the listed entries every number maps to itself, up to the 32 that this
            // controller has.
            const unsigned int expected = n < c.second.size() ? c.second[n] : n;
            EXPECT_EQ(table[n], expected) << c.first << " entry " << n;
        }
        // One byte per drive fills only the first 32 bytes; the rest of the 512-byte record must
        // stay zero.
        for (unsigned int i = 32; i < 512; ++i) EXPECT_EQ(table[i], 0) << i;
    }
}

TEST(RenumberLogicalDrive, ALargeControllerGetsAWordTableBehindTheRecordWithAHeaderThatLocatesIt) {
    // With 64 logical drives the 32-byte table is too short, which brings in the word table.
    ScriptedController controller(AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, 64, 256);
    const DevicePtr drive = ScriptedController::addLogicalDrive(controller.addArray({0, 1}, {}), 40);
    ASSERT_TRUE(renumber(drive, "1"));
    const std::vector<unsigned char>& sent = controller.command(0x56).bytes;
    ASSERT_EQ(sent.size(), 512u + 128u);
    // The header holds the table's offset, 512, its number of entries, 64, and at offset 36 the
    // whole length: 512 + 64 * 2 = 640.
    EXPECT_EQ(field(sent, 32, 2), 512u);
    EXPECT_EQ(field(sent, 34, 2), 64u);
    EXPECT_EQ(field(sent, 36, 4), 640u);
    EXPECT_EQ(field(sent, 40, 4), 512u);
    for (unsigned int n = 0; n < 64; ++n) {
        // Drives 40 and 1 trade places. Entry 40 lies at 512 + 2 * 40 = 592 and holds 1, while
        // entry 1 at 514 holds 40.
        const unsigned int expected = n == 40 ? 1 : n == 1 ? 40 : n;
        EXPECT_EQ(field(sent, 512 + 2 * n, 2), expected) << n;
    }
    // The area of the small table is left empty, so the numbers are given in one place only.
    for (unsigned int i = 0; i < 32; ++i) EXPECT_EQ(sent[i], 0) << i;
}

TEST(RenumberLogicalDrive, ANumberTheControllerDoesNotHaveIsRefusedAndNothingIsSent) {
    ScriptedController controller;
    const DevicePtr drive = ScriptedController::addLogicalDrive(controller.addArray({0, 1}), 0);
    // The controller's numbers run from 0 to 31, so 32 is the first one out of range.
    const Core::OperationReturn beyond = renumber(drive, "32");
    EXPECT_EQ(status(beyond), OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
    EXPECT_EQ(text(beyond.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)), LD::ATTR_NAME_DRIVE_NUMBER);
    EXPECT_EQ(status(renumber(drive, nullptr)), OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    // Covers both calls above, the invalid number and the missing one.
    EXPECT_TRUE(controller.sent().empty());
}

TEST(RenumberLogicalDrive, EveryControllerNumberIsOfferedWithTheDrivesOwnMarked) {
    ScriptedController controller(AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, 4, 128);
    const DevicePtr drive = ScriptedController::addLogicalDrive(controller.addArray({0}), 2);
    Operations::WriteRenumberLogicalDrive operation;
    EXPECT_EQ(offered(classFor(operation.getCapabilityPtr(drive), LD::ATTR_NAME_DRIVE_NUMBER)),
              (Strings{"0", "1", "2*!", "3"}));
    drive->Clear(Common::string(LD::ATTR_NAME_DRIVE_NUMBER));
    // A drive without a number gets no class at all, rather than a list with nothing marked.
    EXPECT_EQ(classNames(operation.getCapabilityPtr(drive)), Strings{});
}

TEST(RenumberLogicalDrive, FirmwareWithoutTheCommandIsAskedForOnlyAfterTheSharedRules) {
    ScriptedController controller;
    const DevicePtr drive = ScriptedController::addLogicalDrive(controller.addArray({0}), 0);
    const Common::shared_ptr<Core::Filter> filter = Operations::WriteRenumberLogicalDrive().pFilter();
    EXPECT_EQ(reasonOf(filter->apply(drive)), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK");
    // Clears the shared controller rule, so that the next answer can come from the operation's own
    // firmware rule.
    configure(controller.unitPtr);
    EXPECT_EQ(reasonOf(filter->apply(drive)), "ATTR_VALUE_UNAVAILABLE_REASON_REQUIRE_CONTROLLER_FIRMWARE_UPGRADE");
    controller.unitPtr->ReceivePrivateAttribute(
        Core::PrivateAttribute(AC::ATTR_NAME_FIRMWARE_SUPPORTS_REORDER_COMMAND,
                               Common::Any(Common::string(AC::ATTR_VALUE_FIRMWARE_SUPPORTS_REORDER_COMMAND_TRUE))));
    EXPECT_EQ(reasonOf(filter->apply(drive)), "available");
}

// A pointer, because an empty label is valid and must be told apart from no label at all.
Core::OperationReturn label(const DevicePtr& drive, const std::string* name) {
    Operations::WriteSetLogicalDriveName* operation = new Operations::WriteSetLogicalDriveName();
    if (name) setArgument(*operation, LD::ATTR_NAME_LOGICAL_DRIVE_NAME, *name);
    return performOn(drive, operation);
}

TEST(SetLogicalDriveName, TheLabelTravelsWithTheVolumeIdentifierCutToSixtyFourSevenBitCharacters) {
    // One character too many, with the X last, so a label that was not cut would show it.
    const std::string sixtyFive = std::string(64, 'L') + "X";
    // The tab is kept, but 0xE9 lies above the seven-bit range and becomes a space.
    const std::string mixed = std::string("a\tb") + char(0xE9) + "c";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"Payroll", "Payroll"}, {sixtyFive, std::string(64, 'L')}, {mixed, "a\tb c"}};
    for (const auto& c : cases) {
        ScriptedController controller;
        // Placed in the identify record that 0x10 returns; the same four bytes are expected at the
        // front of the 0x57 buffer.
        put(controller.record(0x10).data(), 26, 0xCAFE1234, 4);
        const DevicePtr drive = ScriptedController::addLogicalDrive(controller.addArray({0}), 5);
        ASSERT_TRUE(label(drive, &c.first));
        ASSERT_EQ(controller.opcodes(), (std::vector<unsigned int>{0x10, 0x57}));
        EXPECT_EQ(controller.command(0x10).unit, 5u);
        const SentBmicRequest& sent = controller.command(0x57);
        EXPECT_EQ(sent.unit, 5u);
        ASSERT_EQ(sent.bytes.size(), 512u);
        EXPECT_EQ(field(sent.bytes, 0, 4), 0xCAFE1234u);
        std::string written(64, '\0');
        std::memcpy(&written[0], sent.bytes.data() + 4, 64);
        // Compares the padding too: "Payroll" must be followed by 57 zero bytes, while a
        // 64-character label fills the field with no terminator.
        EXPECT_EQ(written, c.second + std::string(64 - c.second.size(), '\0'));
        for (unsigned int i = 68; i < 512; ++i) EXPECT_EQ(sent.bytes[i], 0);
    }
}

TEST(SetLogicalDriveName, AMissingLabelOrAFailedIdentifyWritesNothing) {
    ScriptedController controller;
    const DevicePtr drive = ScriptedController::addLogicalDrive(controller.addArray({0}), 0);
    EXPECT_EQ(status(label(drive, nullptr)), OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    // The missing argument is found before the identify command, so not even 0x10 is sent.
    EXPECT_TRUE(controller.sent().empty());
    // Without the identify record there is no volume identifier to send back, so 0x57 must not
    // follow.
    controller.fail(0x10);
    const std::string name = "Archive";
    EXPECT_FALSE(label(drive, &name));
    EXPECT_EQ(controller.opcodes(), std::vector<unsigned int>{0x10});
}

TEST(SetLogicalDriveName, TheTreeOffersTheCurrentLabelWithinSixtyFourCharacters) {
    ScriptedController controller;
    const DevicePtr drive = ScriptedController::addLogicalDrive(controller.addArray({0}), 0);
    Operations::WriteSetLogicalDriveName operation;
    const Common::shared_ptr<Core::Capability> names =
        classFor(operation.getCapabilityPtr(drive), LD::ATTR_NAME_LOGICAL_DRIVE_NAME);
    // A drive with no label still offers one value, the empty string, with the same marks as a
    // real label.
    EXPECT_EQ(offered(names), Strings{"*!"});
    EXPECT_EQ(text(names->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE)), "64");
    set(drive, LD::ATTR_NAME_LOGICAL_DRIVE_NAME, "Mail");
    EXPECT_EQ(offered(classFor(operation.getCapabilityPtr(drive), LD::ATTR_NAME_LOGICAL_DRIVE_NAME)),
              Strings{"Mail*!"});
}

}  // namespace logicaldrivesettings_test
