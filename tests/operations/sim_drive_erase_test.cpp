// Erasing drives through the simulated library: what the erase, stop and enable operations send,
// and what the following discoveries show of the erase as the controller carries it out.
#include <algorithm>
#include <cstddef>
#include <functional>

#include "operations/writeerasedrive.h"
#include "tests/operations/configured_controller.h"

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;

const char* const kErase = "OPERATION_WRITE_ERASE_DRIVE";
const char* const kStop = "OPERATION_WRITE_STOP_DRIVE_ERASE";
const char* const kEnable = "OPERATION_WRITE_ENABLE_ERASED_DRIVE";
constexpr int kEraseCommand = 0xE4, kEraseProgress = 0xE5;

std::string textOf(const HandBuiltTree::DevicePtr& device, const char* name) {
    return device->hasAttribute(name) ? HandBuiltTree::text(device->getValueFor(name)) : std::string("(none)");
}

class SimDriveErase : public ConfiguredController {
protected:
    void SetUp() override {
        // Beyond 128 physical drives, so the controller keeps an erase word per drive: drives 0
        // and 1 hold logical drives 0 and 1, drive 2 is their spare, 3 and 4 are unassigned.
        useTopologyFile(shippedTopology("erase.json"));
        ASSERT_NE(discover("KDXC00601").get(), nullptr);
    }

    // The erase commands sent so far, by opcode.
    std::vector<int64_t> eraseCommands() {
        std::vector<int64_t> opcodes;
        for (const LoggedRequest& r : requestLog("call = 'bmic' AND opcode IN (228, 229)")) opcodes.push_back(r.opcode);
        return opcodes;
    }

    // A drive's erase as each discovery shows it: status, erase status, pattern and share done,
    // until its erase status is neither queued nor erasing (at most twenty discoveries).
    std::vector<std::string> eraseProgress(const std::function<DevicePtr()>& drive) {
        std::vector<std::string> seen;
        for (int n = 0; n < 20; ++n) {
            rescan();
            const DevicePtr d = drive();
            if (d.get() == nullptr) {
                seen.push_back("gone");
                break;
            }
            seen.push_back(textOf(d, PD::ATTR_NAME_STATUS) + " " + textOf(d, PD::ATTR_NAME_ERASE_STATUS) + " " +
                           textOf(d, PD::ATTR_NAME_ERASE_PATTERN) + " " +
                           textOf(d, PD::ATTR_NAME_ERASE_PERCENT_COMPLETE));
            const std::string status = textOf(d, PD::ATTR_NAME_ERASE_STATUS);
            if (status != PD::ATTR_VALUE_ERASE_STATUS_QUEUED_FOR_ERASE && status != PD::ATTR_VALUE_ERASE_STATUS_ERASING)
                break;
        }
        return seen;
    }

    // Every discovery but the last saw the erase running, with the pattern, its share done rising.
    static void expectRising(const std::vector<std::string>& progress, const std::string& erasing) {
        int last = -1;
        for (size_t n = 0; n + 1 < progress.size(); ++n) {
            ASSERT_EQ(progress[n].substr(0, erasing.size()), erasing) << progress[n];
            const int percent = std::stoi(progress[n].substr(erasing.size()));
            EXPECT_GT(percent, last) << "rising";
            EXPECT_LT(percent, 100);
            last = percent;
        }
    }
};

TEST_F(SimDriveErase, AnUnassignedDriveIsErasedOverTheNextDiscoveriesAndEnabledAgain) {
    ASSERT_EQ(offer(driveNumbered(3), kErase), "offered");
    EXPECT_EQ(offer(driveNumbered(3), kStop), "ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_RUNNING");
    // Long enough to be seen erasing over several discoveries, which may read a drive more than once.
    execute("UPDATE erase_pace SET reads = 12");
    const size_t before = eraseCommands().size();
    EXPECT_EQ(
        statusOf(perform(driveNumbered(3), kErase, {{PD::ATTR_NAME_ERASE_PATTERN, "ATTR_VALUE_ERASE_PATTERN_3"}})),
        "ATTR_VALUE_STATUS_SUCCESS");
    // The progress record read (twice when the command layer first learns its length), then the
    // request written.
    const std::vector<int64_t> all = eraseCommands();
    const std::vector<int64_t> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.back(), kEraseCommand);
    EXPECT_EQ(std::count(sent.begin(), sent.end() - 1, kEraseProgress), static_cast<std::ptrdiff_t>(sent.size() - 1));

    const std::vector<std::string> progress = eraseProgress([&] { return driveNumbered(3); });
    ASSERT_GE(progress.size(), 3u) << progress[0];
    expectRising(progress, std::string(PD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS) + " " +
                               PD::ATTR_VALUE_ERASE_STATUS_ERASING + " " + PD::ATTR_VALUE_ERASE_PATTERN_3 + " ");
    EXPECT_EQ(progress.back(), std::string(PD::ATTR_VALUE_STATUS_ERASE_COMPLETED) + " " +
                                   PD::ATTR_VALUE_ERASE_STATUS_COMPLETED + " (none) (none)");
    // The other drives are untouched.
    EXPECT_EQ(textOf(driveNumbered(4), PD::ATTR_NAME_STATUS), PD::ATTR_VALUE_STATUS_OK);

    EXPECT_EQ(offer(driveNumbered(3), kStop), "ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_COMPLETED");
    EXPECT_EQ(offer(driveNumbered(3), kErase),
              "ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS");
    ASSERT_EQ(offer(driveNumbered(3), kEnable), "offered");
    EXPECT_EQ(statusOf(perform(driveNumbered(3), kEnable)), "ATTR_VALUE_STATUS_SUCCESS");
    rescan();
    EXPECT_EQ(textOf(driveNumbered(3), PD::ATTR_NAME_STATUS), PD::ATTR_VALUE_STATUS_OK);
    EXPECT_EQ(textOf(driveNumbered(3), PD::ATTR_NAME_ERASE_STATUS), "(none)");
    EXPECT_EQ(offer(driveNumbered(3), kErase), "offered");
}

// An aborted drive is not erased again as it is: stopping it once more gives it back to use.
TEST_F(SimDriveErase, AStoppedEraseIsAbortedAndTheDriveMayBeGivenBackAndErasedAgain) {
    ASSERT_EQ(
        statusOf(perform(driveNumbered(2), kErase, {{PD::ATTR_NAME_ERASE_PATTERN, "ATTR_VALUE_ERASE_PATTERN_2"}})),
        "ATTR_VALUE_STATUS_SUCCESS");
    rescan();
    ASSERT_EQ(textOf(driveNumbered(2), PD::ATTR_NAME_ERASE_STATUS), PD::ATTR_VALUE_ERASE_STATUS_ERASING);
    EXPECT_EQ(offer(driveNumbered(2), kEnable), "ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_YET_COMPLETED");
    ASSERT_EQ(offer(driveNumbered(2), kStop), "offered");
    EXPECT_EQ(statusOf(perform(driveNumbered(2), kStop)), "ATTR_VALUE_STATUS_SUCCESS");
    for (int n = 0; n < 3; ++n) rescan();
    EXPECT_EQ(textOf(driveNumbered(2), PD::ATTR_NAME_STATUS), PD::ATTR_VALUE_STATUS_ERASE_ABORTED);
    EXPECT_EQ(textOf(driveNumbered(2), PD::ATTR_NAME_ERASE_STATUS), PD::ATTR_VALUE_ERASE_STATUS_ABORTED);
    EXPECT_EQ(offer(driveNumbered(2), kEnable), "ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_YET_COMPLETED");
    ASSERT_EQ(offer(driveNumbered(2), kStop), "offered");
    EXPECT_EQ(statusOf(perform(driveNumbered(2), kStop)), "ATTR_VALUE_STATUS_SUCCESS");
    rescan();
    EXPECT_EQ(textOf(driveNumbered(2), PD::ATTR_NAME_STATUS), PD::ATTR_VALUE_STATUS_OK);
    EXPECT_EQ(offer(driveNumbered(2), kErase), "offered");
}

TEST_F(SimDriveErase, ADriveHoldingArrayDataIsNotOfferedAndTheControllerWouldRefuseIt) {
    EXPECT_EQ(offer(driveNumbered(0), kErase),
              "ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS");
    // Sent all the same, the request is refused and the drive keeps its data.
    Common::shared_ptr<Core::DeviceOperation> erase(new Operations::WriteEraseDrive());
    erase->SetArgument(Core::DeviceOperation::Argument(
        Core::DeviceOperation::ACTION_SET,
        Core::Attribute(PD::ATTR_NAME_ERASE_PATTERN, Core::AttributeValue("ATTR_VALUE_ERASE_PATTERN_2"))));
    EXPECT_NE(statusOf(driveNumbered(0)->perform(erase)), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(requestLog("call = 'bmic' AND opcode = 228").size(), 1u) << "sent, and refused";
    rescan();
    EXPECT_EQ(textOf(driveNumbered(0), PD::ATTR_NAME_STATUS), PD::ATTR_VALUE_STATUS_OK);
}

TEST_F(SimDriveErase, ALogicalDriveErasedWithDeleteIsGoneOnceTheEraseCompletes) {
    const DevicePtr second = keyed("AC:KDXC00601,LD:1");
    ASSERT_NE(second.get(), nullptr);
    ASSERT_EQ(offer(second, kErase), "offered");
    // A logical drive's status is read several times in one discovery.
    execute("UPDATE erase_pace SET reads = 24");
    EXPECT_EQ(statusOf(perform(second, kErase,
                               {{LD::ATTR_NAME_ERASE_PATTERN, "ATTR_VALUE_ERASE_PATTERN_4"},
                                {"ATTR_NAME_ERASE_WITH_DELETE", "ATTR_VALUE_ERASE_WITH_DELETE_TRUE"}})),
              "ATTR_VALUE_STATUS_SUCCESS");
    const std::vector<std::string> progress = eraseProgress([&] { return keyed("AC:KDXC00601,LD:1"); });
    ASSERT_GE(progress.size(), 3u) << progress[0];
    // Deleted during a discovery, the drive reads as not configured, and the next one drops it.
    EXPECT_EQ(progress.back().substr(0, 32), LD::ATTR_VALUE_STATUS_NOT_CONFIGURED);
    expectRising(progress, std::string(LD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS) + " " +
                               LD::ATTR_VALUE_ERASE_STATUS_ERASING + " " + LD::ATTR_VALUE_ERASE_PATTERN_4 + " ");
    rescan();
    EXPECT_EQ(keysOfType("ATTR_VALUE_TYPE_LOGICAL_DRIVE"), std::vector<std::string>{"AC:KDXC00601,LD:0"});
}

TEST_F(SimDriveErase, ALogicalDriveErasedWithoutDeleteWaitsToBeEnabled) {
    ASSERT_EQ(statusOf(perform(keyed("AC:KDXC00601,LD:0"), kErase,
                               {{LD::ATTR_NAME_ERASE_PATTERN, "ATTR_VALUE_ERASE_PATTERN_2"}})),
              "ATTR_VALUE_STATUS_SUCCESS");
    for (int n = 0; n < 3; ++n) rescan();
    const DevicePtr first = keyed("AC:KDXC00601,LD:0");
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(textOf(first, LD::ATTR_NAME_ERASE_STATUS), LD::ATTR_VALUE_ERASE_STATUS_COMPLETED);
    ASSERT_EQ(offer(first, kEnable), "offered");
    EXPECT_EQ(statusOf(perform(first, kEnable)), "ATTR_VALUE_STATUS_SUCCESS");
    rescan();
    EXPECT_EQ(textOf(keyed("AC:KDXC00601,LD:0"), LD::ATTR_NAME_STATUS), LD::ATTR_VALUE_STATUS_OK);
    EXPECT_EQ(textOf(keyed("AC:KDXC00601,LD:0"), LD::ATTR_NAME_ERASE_STATUS), "(none)");
}

// A controller of 128 physical drives keeps no erase word per drive: the request would have no
// place for the drive, so the erase is not offered, and a caller that performs it all the same
// fails without reaching the controller.
class SimClassicDriveErase : public ConfiguredController {};

TEST_F(SimClassicDriveErase, IsNotOfferedAndFailsWithoutSendingTheRequest) {
    useTopologyFile(shippedTopology("variety.json"));
    ASSERT_NE(discover("KDXC10001").get(), nullptr);
    Core::DeviceFinder finder(controller);
    finder.AddAttribute(Core::Attribute(PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED));
    const DevicePtr unassigned = finder.find(Core::DeviceFinder::DOWN);
    ASSERT_NE(unassigned.get(), nullptr);
    EXPECT_EQ(offer(unassigned, kErase), "ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_SUPPORTED");
    Common::shared_ptr<Core::DeviceOperation> erase(new Operations::WriteEraseDrive());
    erase->SetArgument(Core::DeviceOperation::Argument(
        Core::DeviceOperation::ACTION_SET,
        Core::Attribute(PD::ATTR_NAME_ERASE_PATTERN, Core::AttributeValue("ATTR_VALUE_ERASE_PATTERN_2"))));
    EXPECT_EQ(statusOf(unassigned->perform(erase)), "ATTR_VALUE_STATUS_FAILURE");
    EXPECT_TRUE(requestLog("call = 'bmic' AND opcode = 228").empty());
}

}  // namespace
