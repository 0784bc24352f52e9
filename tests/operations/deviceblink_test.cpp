// Device blink: which drives each kind of device stands for, where a drive's flag sits with
// and without the SAS feature set, the three edits of the maintenance record, and the tree and
// availability rule.
#include "operations/writedeviceblink.h"
#include "schema/drivecage.h"
#include "schema/storageenclosure.h"
#include "tests/operations/settings_controller.h"

namespace {

using namespace SettingsTesting;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace CAC = Interface::ConfigMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;
using Numbers = std::vector<unsigned int>;

Core::OperationReturn blink(const DevicePtr& device, const char* interval, bool concatenate) {
    Operations::WriteDeviceBlink* operation = new Operations::WriteDeviceBlink();
    if (interval) setArgument(*operation, CAC::ATTR_NAME_BLINK_INTERVAL, interval);
    setArgument(*operation, CAC::ATTR_NAME_CONCATENATE,
                concatenate ? CAC::ATTR_VALUE_CONCATENATE_TRUE : CAC::ATTR_VALUE_CONCATENATE_FALSE);
    return performOn(device, operation);
}

// The flag bytes (of 256) whose blink bit the set command carries.
Numbers blinking(const ScriptedController& controller) {
    Numbers flags;
    const std::vector<unsigned char>& sent = controller.command(0x16).bytes;
    // The flags follow two four-byte fields, hence the 8. The size test keeps a shorter record
    // from being read past its end.
    for (unsigned int i = 0; i < 256 && 8 + i < sent.size(); ++i)
        if (sent[8 + i] & 1) flags.push_back(i);
    return flags;
}

DevicePtr physical(const DevicePtr& parent, unsigned short number) {
    DevicePtr drive(new Schema::PhysicalDrive(nullptr, number, Schema::PhysicalDrive::DATA));
    parent->receive(drive);
    return drive;
}

TEST(DeviceBlink, EachKindBlinksItsOwnDrivesShiftedPastTheLegacyHalfWithoutSasFeatures) {
    ScriptedController controller;
    // Drive 6, from the second list, tells the kinds apart: it blinks for the array and for the
    // RAID 5 logical drive, but not for RAID 0 nor for the logical drive that has no RAID
    // attribute.
    const DevicePtr array = controller.addArray({1, 2}, {6});
    const DevicePtr faultTolerant = ScriptedController::addLogicalDrive(array, 0);
    set(faultTolerant, LD::ATTR_NAME_RAID, LD::ATTR_VALUE_RAID_5);
    const DevicePtr striped = ScriptedController::addLogicalDrive(array, 1);
    set(striped, LD::ATTR_NAME_RAID, LD::ATTR_VALUE_RAID_0);
    const DevicePtr unnamed = ScriptedController::addLogicalDrive(array, 2);
    const DevicePtr drive = physical(controller.unitPtr, 9);
    physical(controller.unitPtr, 4);
    DevicePtr cage(new Schema::DriveCage(0, 3, "1I", ArrayModelTesting::drives({4, 9})));
    controller.unitPtr->receive(cage);
    DevicePtr enclosure(new Schema::StorageEnclosure(1, "KDXE0001", "KDXE0001-U", 0));
    controller.unitPtr->receive(enclosure);
    // No physical-drive devices exist for 11, 12 and 13, so their numbers have to come from the
    // cages' drive maps; the enclosure stands for the drives of both its cages together.
    enclosure->receive(DevicePtr(new Schema::DriveCage(1, 4, "2E", ArrayModelTesting::drives({11}))));
    enclosure->receive(DevicePtr(new Schema::DriveCage(1, 5, "2E", ArrayModelTesting::drives({12, 13}))));

    // Without the SAS feature set the first 128 flags are the legacy half, so drive 9 has its flag
    // at 128 + 9 = 137.
    const std::pair<DevicePtr, Numbers> cases[] = {
        {drive, {128 + 9}},
        {array, {128 + 1, 128 + 2, 128 + 6}},
        {faultTolerant, {128 + 1, 128 + 2, 128 + 6}},
        {striped, {128 + 1, 128 + 2}},
        {unnamed, {128 + 1, 128 + 2}},
        {cage, {128 + 4, 128 + 9}},
        {enclosure, {128 + 11, 128 + 12, 128 + 13}},
    };
    for (const auto& c : cases) {
        // The controller is shared by the cases and its log keeps growing, so each case looks only
        // at the two commands after this mark: the 0x17 read, then the 0x16 write.
        const size_t before = controller.sent().size();
        ASSERT_TRUE(blink(c.first, "3600", false));
        ASSERT_EQ(controller.sent().size(), before + 2) << text(c.first->toString());
        const SentBmicRequest& sense = controller.sent()[before];
        EXPECT_EQ(sense.command, 0x17);
        EXPECT_TRUE(sense.noCache);
        EXPECT_TRUE(sense.passThrough);
        const SentBmicRequest& set = controller.sent()[before + 1];
        ASSERT_EQ(set.command, 0x16);
        EXPECT_TRUE(set.passThrough);
        Numbers flags;
        for (unsigned int i = 0; i < 256; ++i)
            if (set.bytes[8 + i] & 1) flags.push_back(i);
        EXPECT_EQ(flags, c.second) << text(c.first->toString());
        // The duration is ten times the interval plus one: 3600 gives 36001. The elapsed field
        // starts again from zero.
        EXPECT_EQ(field(set.bytes, 0, 4), 36001u);
        EXPECT_EQ(field(set.bytes, 4, 4), 0u);
    }
}

TEST(DeviceBlink, WithTheSasFeatureSetADrivesFlagIsAtItsOwnNumber) {
    ScriptedController box(SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    DevicePtr controller(new Schema::ArrayController(nullptr, true, 32, 128, "KDXC00042"));
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    // This bit of the identify record gives the controller the SAS feature set. InitializeSupport
    // receives the record, so the bit has to be set before that call.
    reinterpret_cast<unsigned char*>(identify.get())[145] = 0x20;
    static_cast<Schema::ArrayController*>(controller.get())->InitializeSupport(identify);
    box.unitPtr->receive(controller);
    // The drive hangs from the storage system, not from the controller that has the feature, and
    // its flag is still expected at 2 rather than 130.
    const DevicePtr drive = physical(box.unitPtr, 2);
    ASSERT_TRUE(blink(drive, "10", false));
    EXPECT_EQ(blinking(box), Numbers{2});
}

// An interval of 0 without concatenation still sets the drive's flag, with duration 0 x 10 + 1 =
// 1, and a missing interval gives the same result. Only 0 together with concatenation clears the
// drive's flag and keeps the sensed duration and elapsed time.
TEST(DeviceBlink, OnClearsOtherFlagsUnlessConcatenatedAndOffWithConcatenationLeavesTheOthersAndTheDuration) {
    struct Case {
        const char* interval;
        bool concatenate;
        unsigned int duration, elapsed;
        Numbers flags;
        bool legacyHalfCleared;
    };
    // Drives 3 and 5 already blink; the others hold power-supply test bits the record reports.
    const Case cases[] = {
        {"3600", true, 36001, 0, {10, 128 + 3, 128 + 5, 128 + 7}, false},
        {"60", false, 601, 0, {128 + 7}, false},
        {"0", false, 1, 0, {128 + 7}, false},
        {nullptr, false, 1, 0, {128 + 7}, false},
        {"0", true, 5000, 77, {128 + 3, 128 + 5}, true},
    };
    for (const Case& c : cases) {
        ScriptedController controller;
        std::vector<unsigned char>& record = controller.record(0x17);
        put(record.data(), 0, 5000, 4);
        put(record.data(), 4, 77, 4);
        // Fills every flag byte with bits 1 and 2 first; the lines after it add blink bit 0 to
        // chosen bytes, so the order matters.
        for (unsigned int i = 0; i < 256; ++i) record[8 + i] = 0x06;
        record[8 + 128 + 3] = 0x07;
        record[8 + 128 + 5] = 0x07;
        // Drive 7 is the one being edited. It starts out blinking so that the off case has a bit
        // to clear.
        record[8 + 128 + 7] = 0x07;
        record[8 + 10] = 0x07;
        const DevicePtr drive = physical(controller.unitPtr, 7);
        ASSERT_TRUE(blink(drive, c.interval, c.concatenate));
        const std::vector<unsigned char>& sent = controller.command(0x16).bytes;
        EXPECT_EQ(field(sent, 0, 4), c.duration) << (c.interval ? c.interval : "none");
        EXPECT_EQ(field(sent, 4, 4), c.elapsed);
        EXPECT_EQ(blinking(controller), c.flags) << (c.interval ? c.interval : "none");
        // Selects the off case alone, as 5000 is the sensed duration left in place. There the
        // legacy half is zeroed as whole bytes, while drive 7 goes from 0x07 to 0x06, losing only
        // its blink bit.
        if (c.concatenate && c.duration == 5000) {
            for (unsigned int i = 0; i < 128; ++i) EXPECT_EQ(sent[8 + i], 0) << i;
            EXPECT_EQ(sent[8 + 128 + 7], 0x06);
            EXPECT_EQ(sent[8 + 128 + 9], 0x06);
        } else if (c.concatenate) {
            EXPECT_EQ(sent[8 + 128 + 9], 0x06);
        } else {
            // Without concatenation the other flag bytes are cleared whole, test bits included.
            EXPECT_EQ(sent[8 + 128 + 9], 0x00);
        }
    }
}

TEST(DeviceBlink, AFailedReadSendsNothingAndADriveBeyondTheFlagsIsRefused) {
    ScriptedController controller;
    const DevicePtr drive = physical(controller.unitPtr, 1);
    controller.fail(0x17);
    EXPECT_FALSE(blink(drive, "10", true));
    // The write is an edit of the record just read, so a failed read must end the operation before
    // 0x16 is sent.
    EXPECT_EQ(controller.opcodes(), Numbers{0x17});

    // Beyond 128 drives a controller without the SAS feature set keeps one flag per drive, too
    // few for the shifted places of its highest drives.
    ScriptedController large(AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, 32, 256);
    std::vector<unsigned char>& record = large.record(0x17, 768);
    // These two fields describe the longer record: its flags begin at byte 512 and it is 768 bytes
    // long, which leaves 256 flags. Drive 200 would need flag 328 and is refused before any write;
    // drive 100 needs flag 228, at byte 740, and fits.
    put(record.data(), 264, 512, 2);
    put(record.data(), 268, 768, 4);
    EXPECT_EQ(status(blink(physical(large.unitPtr, 200), "10", true)), OR::ATTR_VALUE_STATUS_FAILURE);
    EXPECT_EQ(large.opcodes(), (Numbers{0x17, 0x17}));
    ASSERT_TRUE(blink(physical(large.unitPtr, 100), "10", true));
    const std::vector<unsigned char>& sent = large.command(0x16).bytes;
    ASSERT_EQ(sent.size(), 768u);
    EXPECT_EQ(sent[512 + 228], 1);
}

TEST(DeviceBlink, AllButAFailedDriveOrARemoteDeviceIsOfferedAnIntervalUpToAnHour) {
    ScriptedController controller;
    const DevicePtr drive = physical(controller.unitPtr, 1);
    const Common::shared_ptr<Core::Filter> filter = Operations::WriteDeviceBlink().pFilter();
    EXPECT_EQ(reasonOf(filter->apply(drive)), "available");
    set(drive, PD::ATTR_NAME_STATUS, PD::ATTR_VALUE_STATUS_FAILED);
    EXPECT_EQ(reasonOf(filter->apply(drive)), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    set(controller.unitPtr, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
    EXPECT_EQ(reasonOf(filter->apply(controller.unitPtr)), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");

    // By now the drive has failed and its controller is remote, yet the tree is still built; the
    // refusal comes from the filter.
    const Common::shared_ptr<Core::Capability> tree = Operations::WriteDeviceBlink().getCapabilityPtr(drive);
    const Common::shared_ptr<Core::Capability> interval = classFor(tree, CAC::ATTR_NAME_BLINK_INTERVAL);
    EXPECT_EQ(offered(interval), std::vector<std::string>{"0*"});
    EXPECT_EQ(text(interval->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE)), "3600");
    EXPECT_EQ(offered(classFor(tree, CAC::ATTR_NAME_CONCATENATE)),
              (std::vector<std::string>{"ATTR_VALUE_CONCATENATE_FALSE*", "ATTR_VALUE_CONCATENATE_TRUE"}));
}

}  // namespace
