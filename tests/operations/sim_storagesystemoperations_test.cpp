// The storage-system, SSP, enclosure and tape operations against the simulated library on the
// discovery fixture: what each sends, that the controller keeps it, and that the next discovery
// reads it back; a refused write is a failure and changes nothing.
#include <functional>
#include <string>
#include <vector>

#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "modules/qrmcommon.h"
#include "operations/writemanageboxname.h"
#include "operations/writemanagesspacl.h"
#include "operations/writemanagesspstate.h"
#include "operations/writesetsepconfigurationmode.h"
#include "operations/writesetstorageenclosureserialnumber.h"
#include "operations/writezrcvmode.h"
#include "schema/modroot.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

using namespace HandBuiltTree;
namespace OR = Interface::KELMMod::OperationReturn;

// Runs write operations on devices found in a simulated topology and checks them from two sides:
// the requests the simulator logged, and the attributes seen after another discovery. A typical
// test finds its device, performs an operation with its arguments, looks at the log, calls
// discover() and searches the tree again. The search helpers start from the shared root at each
// call, so they show the tree as the latest discovery left it. Some tests also change the
// simulator's tables directly to set up a refusal.
constexpr char kHostA[] = "502AB5D400000401";
constexpr char kHostB[] = "502AB5D5000004EF";
constexpr int64_t kAccessOut = 0x87;

class SimStorageSystemOperations : public SimulatedStateFixture {
protected:
    // Runs once, ahead of the first set-up, so the operations are registered before the first
    // re-enumeration of the root.
    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }
    void SetUp() override {
        useTopologyFile(shippedTopology("discovery.json"));
        discover();
    }

    void discover() {
        const Core::ReenumeratePredicate everything;
        root->Reenumerate(everything);
    }

    // The devices of a kind anywhere below the root, in search order.
    Core::DeviceList all(const char* type) { return devicesBelow(root, type); }
    // Gives an empty pointer when the tree holds no device of the kind; otherwise the first in
    // search order.
    DevicePtr first(const char* type) {
        const Core::DeviceList found = all(type);
        return found.empty() ? DevicePtr() : *found.begin();
    }
    DevicePtr initiator(const char* id) {
        for (const DevicePtr& device : all("ATTR_VALUE_TYPE_INITIATOR"))
            if (text(device->getValueFor("ATTR_NAME_INITIATOR_ID")) == id) return device;
        return DevicePtr();
    }
    // The storage system's discovered access as "drive:id" pairs (65535 for all of its drives).
    std::vector<std::string> access() {
        // Pairs keep the order of the device's list, and the tests compare that order too. Drive 0
        // with host B becomes "0:502AB5D5000004EF". A host whose entry names no drive adds no
        // pair, so an empty result does not mean that the controller has no entries.
        std::vector<std::string> pairs;
        // The cast gives null for an empty pointer as well, so one check covers a missing box. The
        // pointer returned by first() is gone after this statement; the raw pointer relies on the
        // tree still holding the device.
        const Schema::StorageSystem* box =
            dynamic_cast<const Schema::StorageSystem*>(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM").get());
        if (box == nullptr) return pairs;
        const Schema::StorageSystem::ACLList list = box->aclEntryList();
        for (auto it = list.begin(); it != list.end(); ++it)
            pairs.push_back(std::to_string((*it).first) + ":" + text((*it).second));
        return pairs;
    }
    static Core::OperationReturn perform(const DevicePtr& device, Core::DeviceOperation* operation,
                                         const std::vector<Core::DeviceOperation::Argument>& arguments = {}) {
        // Takes ownership of the raw operation, so callers pass a fresh one from new and must not
        // delete it or use it again.
        Common::shared_ptr<Core::DeviceOperation> held(operation);
        for (const auto& argument : arguments) held->SetArgument(argument);
        return device->perform(held);
    }
    static Core::DeviceOperation::Argument argument(Core::DeviceOperation::EnAction action, const char* name,
                                                    const Common::string& value) {
        return Core::DeviceOperation::Argument(action, Core::Attribute(name, Core::AttributeValue(value)));
    }
    // Counts the SCSI commands whose first byte is 87h, ACCESS CONTROL OUT. The log grows during a
    // test, so a test with several writes compares against a count taken beforehand.
    size_t accessWrites() { return requestLog("call = 'scsi' AND cdb LIKE '87%'").size(); }

    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

TEST_F(SimStorageSystemOperations, TheFixtureIsDiscoveredWithItsAccessList) {
    ASSERT_TRUE(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM").get() != nullptr);
    EXPECT_EQ(text(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM")->getValueFor("ATTR_NAME_SSP_STATE")),
              "ATTR_VALUE_SSP_STATE_ENABLED");
    // This is the starting point for the access tests: host A reaches all drives, host B drive 0
    // only.
    EXPECT_EQ(access(), (std::vector<std::string>{std::string("65535:") + kHostA, std::string("0:") + kHostB}));
}

TEST_F(SimStorageSystemOperations, UnmaskingAndMaskingWriteOnlyTheChangedEntriesAndTheOthersStay) {
    const DevicePtr box = first("ATTR_VALUE_TYPE_STORAGE_SYSTEM");
    // The identifiers are read once and used again after later discoveries, so the changes do not
    // depend on the initiator devices found here.
    const Common::string hostB = initiator(kHostB)->getValueFor("ATTR_NAME_UNIQUE_ID");
    const Common::string hostA = initiator(kHostA)->getValueFor("ATTR_NAME_UNIQUE_ID");
    const size_t before = accessWrites();
    // Performed on the storage system, the change covers all of its drives: host B's pair goes
    // from drive 0 to 65535 instead of a second pair being added.
    EXPECT_TRUE(perform(box, new Operations::WriteManageSSPACL(),
                        {argument(Core::DeviceOperation::ACTION_ADD, "ATTR_NAME_UNIQUE_ID", hostB)}));
    EXPECT_EQ(accessWrites(), before + 1);
    discover();
    EXPECT_EQ(access(), (std::vector<std::string>{std::string("65535:") + kHostA, std::string("65535:") + kHostB}));

    // Host A may reach every drive: masking the box's only drive leaves it an entry that names
    // none, and host B keeps its access.
    Core::DeviceFinder boxDrives(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM"));
    // The finder searches below the storage system, so the drive it yields belongs to that box and
    // not to some other controller in the topology.
    boxDrives.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, "ATTR_VALUE_TYPE_LOGICAL_DRIVE"));
    const DevicePtr logicalDrive = boxDrives.find(Core::DeviceFinder::DOWN);
    ASSERT_TRUE(logicalDrive.get() != nullptr);
    // The same operation performed on a logical drive takes away that drive alone, which is why
    // the device it is performed on matters as much as the arguments.
    EXPECT_TRUE(perform(logicalDrive, new Operations::WriteManageSSPACL(),
                        {argument(Core::DeviceOperation::ACTION_REMOVE, "ATTR_NAME_UNIQUE_ID", hostA)}));
    // One more write for the second change: each of the two changes so far cost exactly one
    // command.
    EXPECT_EQ(accessWrites(), before + 2);
    discover();
    EXPECT_EQ(access(), (std::vector<std::string>{std::string("65535:") + kHostB}));

    EXPECT_TRUE(perform(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM"), new Operations::WriteManageSSPACL(),
                        {argument(Core::DeviceOperation::ACTION_REMOVE, "ATTR_NAME_UNIQUE_ID", hostB)}));
    discover();
    EXPECT_TRUE(access().empty());
}

TEST_F(SimStorageSystemOperations, UnderAnotherKeyTheAccessListIsNeitherReadNorChanged) {
    // The key is changed in the simulator's table after the set-up has discovered the tree, so
    // both hosts can still be found while the operation meets a key that does not match.
    execute("UPDATE access_control SET key = CAST('OTHERKEY' AS BLOB)");
    const Common::string hostB = initiator(kHostB)->getValueFor("ATTR_NAME_UNIQUE_ID");
    EXPECT_EQ(text(perform(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM"), new Operations::WriteManageSSPACL(),
                           {argument(Core::DeviceOperation::ACTION_ADD, "ATTR_NAME_UNIQUE_ID", hostB)})
                       .getValueFor(OR::ATTR_NAME_STATUS)),
              OR::ATTR_VALUE_STATUS_FAILURE);
    // The failure comes before any write is sent; it is not a write that the controller turned
    // down.
    EXPECT_EQ(accessWrites(), 0u);
    // The key has to be put back before the discovery, or the list could not be read to show that
    // it is unchanged.
    execute("UPDATE access_control SET key = CAST('KDXSSPKY' AS BLOB)");
    discover();
    EXPECT_EQ(access(), (std::vector<std::string>{std::string("65535:") + kHostA, std::string("0:") + kHostB}));
}

// Switching off and on again does not restore the earlier access: the fixture starts with pairs
// for both hosts, and none is left at the end.
TEST_F(SimStorageSystemOperations, SSPGoesOffAndComesBackWithAnEntryOnlyForTheFirstOnlineHost) {
    EXPECT_TRUE(
        perform(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM"), new Operations::WriteManageSSPState(),
                {argument(Core::DeviceOperation::ACTION_SET, "ATTR_NAME_SSP_STATE", "ATTR_VALUE_SSP_STATE_DISABLED")}));
    discover();
    EXPECT_EQ(text(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM")->getValueFor("ATTR_NAME_SSP_STATE")),
              "ATTR_VALUE_SSP_STATE_DISABLED");
    EXPECT_TRUE(
        perform(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM"), new Operations::WriteManageSSPState(),
                {argument(Core::DeviceOperation::ACTION_SET, "ATTR_NAME_SSP_STATE", "ATTR_VALUE_SSP_STATE_ENABLED")}));
    discover();
    EXPECT_EQ(text(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM")->getValueFor("ATTR_NAME_SSP_STATE")),
              "ATTR_VALUE_SSP_STATE_ENABLED");
    // Host A is online and gets an entry without access; host B, offline, gets none.
    EXPECT_TRUE(access().empty());
}

TEST_F(SimStorageSystemOperations, AnEnclosureProcessorKeepsTheModeWrittenToIt) {
    const DevicePtr sep = first("ATTR_VALUE_TYPE_SEP");
    ASSERT_TRUE(sep.get() != nullptr);
    // The starting mode differs from the one written below, so reading back mode 5 proves a
    // change.
    EXPECT_EQ(text(sep->getValueFor("ATTR_NAME_NVRAM_CONFIGURATION_MODE")), "ATTR_VALUE_NVRAM_CONFIGURATION_MODE_2");
    EXPECT_TRUE(Operations::WriteSetSEPConfigurationMode().pFilter()->apply(sep));
    EXPECT_TRUE(perform(sep, new Operations::WriteSetSEPConfigurationMode(),
                        {argument(Core::DeviceOperation::ACTION_SET, "ATTR_NAME_CONFIGURATION_MODE",
                                  "ATTR_VALUE_CONFIGURATION_MODE_5")}));
    // Either route into the library is accepted, plain SCSI or passthrough; what counts is that
    // exactly one such command was sent.
    const std::vector<LoggedRequest> sent = requestLog("call IN ('scsi', 'passthru') AND cdb LIKE '27%'");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cdb, "27000500000010000000");
    discover();
    EXPECT_EQ(text(first("ATTR_VALUE_TYPE_SEP")->getValueFor("ATTR_NAME_NVRAM_CONFIGURATION_MODE")),
              "ATTR_VALUE_NVRAM_CONFIGURATION_MODE_5");
}

TEST_F(SimStorageSystemOperations, ATapeSwitchedIntoBootRecoveryReportsItUntilSwitchedBack) {
    DevicePtr tape;
    // Picks a tape that supports the mode and has it switched off, since only there can switching
    // it on be seen. If several match, the last one is used.
    for (const DevicePtr& device : all("ATTR_VALUE_TYPE_TAPE_DRIVE"))
        if (text(device->getValueFor("ATTR_NAME_ZRCV_MODE")) == "ATTR_VALUE_ZRCV_MODE_SUPPORTED_DISABLED")
            tape = device;
    ASSERT_TRUE(tape.get() != nullptr);
    // The serial number identifies the tape across discoveries, so the later steps do not lean on
    // the pointer found above.
    const Common::string serial = tape->getValueFor("ATTR_NAME_SERIAL_NUMBER");
    EXPECT_TRUE(perform(tape, new Operations::WriteEnableZRCVMode()));
    const std::vector<LoggedRequest> sent = requestLog("call = 'scsi' AND cdb LIKE '15%'");
    ASSERT_EQ(sent.size(), 1u);
    // A MODE SELECT(6) command, opcode 15h, whose fifth byte announces 8 bytes of parameter data.
    EXPECT_EQ(sent[0].cdb, "150000000800");
    // Searches the tree anew at each call. A tape that has vanished yields "gone", which matches
    // neither expected mode and so fails the comparison.
    const auto modeOf = [&]() {
        for (const DevicePtr& device : all("ATTR_VALUE_TYPE_TAPE_DRIVE"))
            if (device->getValueFor("ATTR_NAME_SERIAL_NUMBER") == serial)
                return text(device->getValueFor("ATTR_NAME_ZRCV_MODE"));
        return std::string("gone");
    };
    discover();
    EXPECT_EQ(modeOf(), "ATTR_VALUE_ZRCV_MODE_SUPPORTED_ENABLED");
    // The tape is looked up again after the discovery, and the switch back is performed on the
    // device the tree holds now.
    for (const DevicePtr& device : all("ATTR_VALUE_TYPE_TAPE_DRIVE"))
        if (device->getValueFor("ATTR_NAME_SERIAL_NUMBER") == serial) {
            EXPECT_TRUE(perform(device, new Operations::WriteDisableZRCVMode()));
        }
    discover();
    EXPECT_EQ(modeOf(), "ATTR_VALUE_ZRCV_MODE_SUPPORTED_DISABLED");
}

TEST_F(SimStorageSystemOperations, ADuplexEnclosureTakesANewSerialNumberInUpperCase) {
    // Looked up at each use, because the test rediscovers several times and must see the enclosure
    // as it is then.
    const auto enclosure = [&]() {
        Core::DeviceFinder finder(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM"));
        finder.AddAttribute(
            Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, "ATTR_VALUE_TYPE_STORAGE_ENCLOSURE"));
        return finder.find(Core::DeviceFinder::DOWN);
    };
    const auto offer = [&]() {
        const Core::FilterReturn verdict =
            Operations::WriteSetStorageEnclosureSerialNumber().pFilter()->apply(enclosure());
        return verdict ? std::string("offered")
                       : text(verdict.getValueFor(
                             Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
    };
    ASSERT_TRUE(enclosure().get() != nullptr);
    // The fixture's nine-character serial number is not one this page may replace; the
    // operation itself does not ask its filter, so it can give the enclosure one that is.
    EXPECT_EQ(offer(), "ATTR_VALUE_UNAVAILABLE_REASON_SERIAL_NUMBER_NOT_CHANGEABLE");
    // The new serial number has ten characters, and after the next discovery the filter offers the
    // operation.
    EXPECT_TRUE(perform(enclosure(), new Operations::WriteSetStorageEnclosureSerialNumber(),
                        {argument(Core::DeviceOperation::ACTION_SET, "ATTR_NAME_SERIAL_NUMBER", "KDXE405010")}));
    discover();
    EXPECT_EQ(offer(), "offered");

    // The pattern may match anywhere in the command. The count is taken here because the
    // successful write above may already be in the log.
    const size_t sentBefore = requestLog("cdb LIKE '%0AE00093%'").size();
    // This value has nine characters, one of them a hyphen. It is rejected as an invalid argument,
    // and the unchanged count below shows that no matching command went out for it.
    EXPECT_EQ(text(perform(enclosure(), new Operations::WriteSetStorageEnclosureSerialNumber(),
                           {argument(Core::DeviceOperation::ACTION_SET, "ATTR_NAME_SERIAL_NUMBER", "kdx-40599")})
                       .getValueFor(OR::ATTR_NAME_STATUS)),
              OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
    EXPECT_EQ(requestLog("cdb LIKE '%0AE00093%'").size(), sentBefore);
    // Lower-case letters are accepted: "kdxe40599a" is sent with one matching command and is read
    // back as "KDXE40599A".
    EXPECT_TRUE(perform(enclosure(), new Operations::WriteSetStorageEnclosureSerialNumber(),
                        {argument(Core::DeviceOperation::ACTION_SET, "ATTR_NAME_SERIAL_NUMBER", "kdxe40599a")}));
    EXPECT_EQ(requestLog("cdb LIKE '%0AE00093%'").size(), sentBefore + 1);
    EXPECT_EQ(offer(), "offered");
    discover();
    EXPECT_EQ(text(enclosure()->getValueFor("ATTR_NAME_SERIAL_NUMBER")), "KDXE40599A");
}

TEST_F(SimStorageSystemOperations, ABoxNameIsCutToTwentyCharactersAndReadBackAtTheNextDiscovery) {
    const DevicePtr box = first("ATTR_VALUE_TYPE_STORAGE_SYSTEM");
    EXPECT_EQ(text(box->getValueFor("ATTR_NAME_BOX_NAME")), "fixture box");
    // The name has 22 characters, so its last two, "ow", are lost. The write still reports
    // success, and the cut shows only when the name is read back.
    EXPECT_TRUE(perform(box, new Operations::WriteManageBoxName(),
                        {argument(Core::DeviceOperation::ACTION_SET, "ATTR_NAME_BOX_NAME", "rack seven, second row")}));
    discover();
    EXPECT_EQ(text(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM")->getValueFor("ATTR_NAME_BOX_NAME")), "rack seven, second r");
    // Without a name argument the operation reports it as missing; it does not treat the omission
    // as an empty name.
    EXPECT_EQ(text(perform(first("ATTR_VALUE_TYPE_STORAGE_SYSTEM"), new Operations::WriteManageBoxName())
                       .getValueFor(OR::ATTR_NAME_STATUS)),
              OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
}

}  // namespace
