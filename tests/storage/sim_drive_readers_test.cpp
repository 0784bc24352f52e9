// What the drive and array readers publish from the simulated controllers of the "variety"
// topology: a rebuild with its spare, an expansion, an erase, failed, predictive, unsupported and
// multi-path drives, the statistics a drive does not keep, and a controller without SAS features.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/kelmmod.h"
#include "schema/drivecage.h"
#include "schema/logicaldrive.h"
#include "schema/storageenclosure.h"
#include "storage/discoverarray.h"
#include "storage/discoverarraycontroller.h"
#include "storage/readarraycontrollerinfo.h"
#include "storage/readarrayinfo.h"
#include "storage/readexpandrebuildinfo.h"
#include "storage/readlogicaldriveinfo.h"
#include "storage/readphysicaldriveinfo.h"
#include "storage/readstoragesysteminfo.h"
#include "storage/discoverstoragesystem.h"
#include "schema/storagesystem.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace sim_drive_readers_test {

using namespace HandBuiltTree;
using Operation = Common::shared_ptr<Core::DeviceOperation>;

// Takes the common base, so the same helper reads a device and the return of an operation, both of
// which the tests below compare.
std::string attribute(const Core::AttributeSource& device, const char* name) {
    return device.hasAttribute(name) ? text(device.getValueFor(name)) : "(none)";
}

// Dereferences the pointer, so a device that may not have been found has to be checked with get()
// first, as the tests do.
std::string attribute(const DevicePtr& device, const char* name) { return attribute(*device, name); }

// An absent attribute arrives as "(none)", on which std::stoull throws, so a missing number ends
// the test instead of counting as zero.
unsigned long long number(const DevicePtr& device, const char* name) { return std::stoull(attribute(device, name)); }

// The "%f" text of a completed share of a total.
std::string progress(unsigned long long total, unsigned long long left) {
    char text[64];
    // With a total of 400 and 100 left this gives 300 * 100 / 400, "75.000000". The subtraction is
    // unsigned, so left must not exceed total, and total must not be zero. The text has to match
    // the published one digit for digit, hence the same "%f".
    std::snprintf(text, sizeof text, "%f", static_cast<double>(total - left) * 100.0 / static_cast<double>(total));
    return text;
}

// Looks at direct children only and returns the first whose toString() text equals the key.
DevicePtr childKeyed(const DevicePtr& device, const std::string& key) {
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it)
        if (text((*it)->toString()) == key) return *it;
    // An empty pointer stands for "not found", and callers assert on it before they use the
    // device.
    return DevicePtr();
}

class SimDriveReaders : public SimulatedStateFixture {
protected:
    // Only the controllers are discovered here. Most tests hang the drives and arrays they need
    // below a controller by hand, so each reader runs on a small tree whose contents the test
    // knows.
    void SetUp() override {
        useTopologyFile(shippedTopology("variety.json"));
        root->perform(Operation(new Operations::DiscoverArrayController()));
    }

    // A controller of the topology, read as re-enumeration reads it before its drives.
    DevicePtr readController(const char* key) {
        DevicePtr controller = childKeyed(root, key);
        // The read is skipped when the key is unknown, and the empty pointer goes back to the
        // test, whose ASSERT_TRUE then stops it.
        if (controller.get()) controller->perform(Operation(new Operations::ReadArrayControllerInfo()));
        return controller;
    }

    static DevicePtr physicalDriveBelow(const DevicePtr& controller, unsigned short number) {
        // The drive is hung below its controller before it is read, because the read depends on
        // the devices above it: the controller decides how the drive number is sent, and a cage
        // may supply the port. Numbers count from 0, so drive 4 is the one in bay 5.
        DevicePtr drive = adopt(controller, physicalDrive(number));
        set(drive, "ATTR_NAME_DEVICE_NUMBER", std::to_string(number).c_str());
        drive->perform(Operation(new Operations::ReadPhysicalDriveInfo()));
        return drive;
    }

    // Unlike physicalDriveBelow this does not read the drive; the caller runs the read itself, and
    // so can keep its return or take a count of the request log first.
    static DevicePtr logicalDriveBelow(const DevicePtr& controller, unsigned short number) {
        DevicePtr drive = adopt(controller, DevicePtr(new Schema::LogicalDrive(number, nullptr, false, "")));
        set(drive, "ATTR_NAME_DRIVE_NUMBER", std::to_string(number).c_str());
        return drive;
    }

    // The argument is the number of bmic requests logged at an earlier moment, which is also the
    // index of the first one logged after it. It must come from the same log filter as the one
    // used here, or the index would point elsewhere. With no newer request the result is empty.
    std::vector<int64_t> opcodesSince(size_t first) {
        std::vector<int64_t> opcodes;
        const std::vector<LoggedRequest> log = requestLog("call = 'bmic'");
        for (size_t i = first; i < log.size(); ++i) opcodes.push_back(log[i].opcode);
        return opcodes;
    }

    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

TEST_F(SimDriveReaders, ARebuildingLogicalDriveShowsItsProgressAndMarksTheSpareRebuilding) {
    DevicePtr controller = readController("AC:KDXC10001");
    ASSERT_TRUE(controller.get());
    // The spare in bay 5 (drive 4) stands in for the failed drive in bay 2 (drive 1).
    DevicePtr spare = physicalDriveBelow(controller, 4);
    // The spare has to be in the tree and healthy before the logical drive is read. Only then does
    // its REBUILDING status further down show that reading the logical drive changed it.
    ASSERT_EQ(attribute(spare, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
    DevicePtr volume = logicalDriveBelow(controller, 5);
    const Core::OperationReturn result = volume->perform(Operation(new Operations::ReadLogicalDriveInfo()));
    EXPECT_EQ(attribute(result, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(attribute(volume, "ATTR_NAME_RAID"), "ATTR_VALUE_RAID_5");
    ASSERT_EQ(attribute(volume, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_RECOVERING");
    const unsigned long long perDrive = number(volume, "ATTR_NAME_BLOCKS_PER_DRIVE");
    const unsigned long long left = number(volume, "ATTR_NAME_BLOCKS_LEFT_TO_REBUILD");
    // Also a condition for the next check: progress() subtracts these as unsigned numbers, and a
    // larger left would wrap around.
    EXPECT_LE(left, perDrive);
    // A rebuild is measured against the blocks of one drive, whereas an expansion is measured
    // against the useable blocks of the logical drive.
    EXPECT_EQ(attribute(volume, "ATTR_NAME_REBUILD_PERCENT_COMPLETE"), progress(perDrive, left));
    EXPECT_EQ(attribute(volume, "ATTR_NAME_EXPAND_PERCENT_COMPLETE"), "(none)");
    EXPECT_EQ(attribute(spare, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_REBUILDING");

    // The list is a private attribute, so hasPrivateAttribute and getPrivateValueFor are needed to
    // reach it.
    ASSERT_TRUE(volume->hasPrivateAttribute("ATTR_NAME_ACTIVE_SPARE_FOR_LIST"));
    typedef Common::map<unsigned short, unsigned short, Common::DefaultAllocator> SpareMap;
    const SpareMap spares = volume->getPrivateValueFor("ATTR_NAME_ACTIVE_SPARE_FOR_LIST").value<SpareMap>();
    ASSERT_EQ(spares.size(), 1u);
    // The map leads from the spare to the drive it replaces, both as numbers counted from 0: 4 for
    // bay 5, 1 for bay 2.
    EXPECT_EQ(spares.begin()->first, 4);
    EXPECT_EQ(spares.begin()->second, 1);

    // The progress read on request: offered while blocks are left, answering in its return too.
    Operation progressRead(new Operations::ReadExpandRebuildInfo());
    // The operation's own filter decides whether it is offered for a device, so it is applied
    // before the operation is performed.
    ASSERT_TRUE(progressRead->pFilter()->apply(volume));
    const Core::OperationReturn fresh = volume->perform(progressRead);
    EXPECT_EQ(attribute(fresh, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_SUCCESS");
    // The return is compared with what the logical drive carries now, not with the count taken
    // earlier, so the check does not depend on the rebuild standing still between the two reads.
    EXPECT_EQ(attribute(fresh, "ATTR_NAME_BLOCKS_LEFT_TO_REBUILD"),
              attribute(volume, "ATTR_NAME_BLOCKS_LEFT_TO_REBUILD"));
    EXPECT_EQ(attribute(fresh, "ATTR_NAME_REBUILD_PERCENT_COMPLETE"),
              attribute(volume, "ATTR_NAME_REBUILD_PERCENT_COMPLETE"));
}

TEST_F(SimDriveReaders, AnExpandingLogicalDriveShowsItsProgressAgainstItsUseableBlocks) {
    DevicePtr controller = readController("AC:KDXC10001");
    ASSERT_TRUE(controller.get());
    DevicePtr volume = logicalDriveBelow(controller, 10);
    volume->perform(Operation(new Operations::ReadLogicalDriveInfo()));
    ASSERT_EQ(attribute(volume, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_EXPANDING");
    const unsigned long long useable = number(volume, "ATTR_NAME_USEABLE_BLOCKS");
    const unsigned long long left = number(volume, "ATTR_NAME_BLOCKS_LEFT_TO_EXPAND");
    // With progress() given the useable blocks as the total, a percentage worked out against the
    // blocks per drive would not match.
    EXPECT_EQ(attribute(volume, "ATTR_NAME_EXPAND_PERCENT_COMPLETE"), progress(useable, left));
    EXPECT_EQ(attribute(volume, "ATTR_NAME_BLOCKS_LEFT_TO_REBUILD"), "(none)");

    // The array is built by hand because only controllers were discovered. It holds logical drive
    // 10, the expanding one, on data drives 15, 16 and 17, and its other drive maps stay empty.
    // The lambdas are called on the spot because a map is filled through set() and could not
    // otherwise be written inside the argument list.
    DevicePtr array = adopt(controller, DevicePtr(new Schema::Array(
                                            3,
                                            [] {
                                                LogicalDriveMap logical;
                                                logical.set(10, true);
                                                return logical;
                                            }(),
                                            [] {
                                                PhysicalDriveMap data(128u);
                                                for (unsigned short d : {15, 16, 17}) data.set(d, true);
                                                return data;
                                            }(),
                                            PhysicalDriveMap(128u), PhysicalDriveMap(128u), PhysicalDriveMap(128u),
                                            PhysicalDriveMap(128u))));
    array->perform(Operation(new Operations::ReadArrayInfo()));
    // The array is reported as transforming while the expansion of its logical drive runs.
    EXPECT_EQ(attribute(array, "ATTR_NAME_IS_ARRAY_TRANSFORMING"), "ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE");
}

TEST_F(SimDriveReaders, ALogicalDriveBeingErasedAsksForTheEraseProgress) {
    DevicePtr controller = readController("AC:KDXC10001");
    ASSERT_TRUE(controller.get());
    DevicePtr volume = logicalDriveBelow(controller, 12);
    // Discovery and the controller's read have already logged requests, so their count is taken
    // here to leave them out of the comparison.
    const size_t before = requestLog("call = 'bmic'").size();
    volume->perform(Operation(new Operations::ReadLogicalDriveInfo()));
    EXPECT_EQ(attribute(volume, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_ERASE_IN_PROGRESS");
    // The whole sequence is compared in order, so a request added, dropped or moved in the logical
    // drive read fails here.
    EXPECT_EQ(opcodesSince(before), (std::vector<int64_t>{0x50, 0x10, 0xC1, 0x12, 0xE5, 0x70}));
    // A controller of 32 logical drives keeps no erase word per logical drive.
    EXPECT_EQ(attribute(volume, "ATTR_NAME_ERASE_STATUS"), "ATTR_VALUE_ERASE_STATUS_ERASING");
}

TEST_F(SimDriveReaders, AStaleGapFlagGoesWhenTheLogicalDrivesAreContiguous) {
    DevicePtr controller = readController("AC:KDXC10001");
    ASSERT_TRUE(controller.get());
    // Array 4 holds logical drive 11 alone, on data drives 5 and 6. With a single logical drive
    // there is nothing for a gap to lie between.
    LogicalDriveMap logical;
    logical.set(11, true);
    PhysicalDriveMap data(128u);
    data.set(5, true);
    data.set(6, true);
    DevicePtr array =
        adopt(controller, DevicePtr(new Schema::Array(4, logical, data, PhysicalDriveMap(128u), PhysicalDriveMap(128u),
                                                      PhysicalDriveMap(128u), PhysicalDriveMap(128u))));
    set(array, "ATTR_NAME_ARRAY_HAS_GAPS", "ATTR_VALUE_ARRAY_HAS_GAPS_TRUE");
    // The gap flag was set by hand just before, so its absence afterwards shows that the read
    // removes an old flag and does not merely refrain from setting one.
    array->perform(Operation(new Operations::ReadArrayInfo()));
    EXPECT_EQ(attribute(array, "ATTR_NAME_ARRAY_HAS_GAPS"), "(none)");
    EXPECT_EQ(attribute(array, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
    const unsigned long long total = number(array, "ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE");
    const unsigned long long reserved = number(array, "ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE");
    const unsigned long long next = number(array, "ATTR_NAME_NEXT_DATA_OFFSET");
    // Guards the subtraction below, which is unsigned and would wrap to a huge number if the
    // reserved and used blocks exceeded the total.
    ASSERT_GE(total, reserved + next);
    // The factor 2 is the number of data drives. Free blocks are raw space over both drives; they
    // are not halved although logical drive 11 is a mirror.
    EXPECT_EQ(number(array, "ATTR_NAME_FREE_BLOCKS"), (total - reserved - next) * 2);
}

// Slot 3's array B as discovery finds it: a 600 GB drive, then a 146 GB one in a failed drive's
// bay, which answers and works while the logical drive over them still names it failed.
TEST_F(SimDriveReaders, AnArrayTakesItsSmallestDriveAndFailsWithADriveItsLogicalDriveNamesFailed) {
    DevicePtr controller = readController("AC:KDXC10003");
    ASSERT_TRUE(controller.get());
    // Here the arrays come from discovery rather than being built by hand, since the test is about
    // the drives discovery assigns to them.
    controller->perform(Operation(new Operations::DiscoverArray()));
    DevicePtr array;
    // Array B is the one numbered 1, as the numbers count from 0. The pointer stays empty when no
    // array has that number, which the assertion after the loop catches.
    for (const DevicePtr& found : devicesBelow(controller, "ATTR_VALUE_TYPE_ARRAY"))
        if (attribute(found, "ATTR_NAME_ARRAY_NUMBER") == "1") array = found;
    ASSERT_TRUE(array.get());
    array->perform(Operation(new Operations::ReadArrayInfo()));
    // This is the capacity of the smaller drive; the space the 600 GB drive has beyond it does not
    // count. The free blocks checked next take the used space off each drive before doubling:
    // 286,749,488 - 16 - 100,000,000 = 186,749,472, and twice that is 373,498,944.
    EXPECT_EQ(attribute(array, "ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE"), "286749488");
    // Two drives of 286,749,488 blocks less 16 reserved and the 100,000,000 of the logical drive.
    EXPECT_EQ(attribute(array, "ATTR_NAME_FREE_BLOCKS"), "373498944");
    // The status follows the logical drive's view of its members, so the array counts as failed
    // although the drive in that bay answers.
    EXPECT_EQ(attribute(array, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_FAILED");
}

// One drive of the first controller and what its read shows.
struct DriveCase {
    const char* what;
    // The drive number counted from 0, one less than the bay for the drives in the first box:
    // drive 0 shows bay 1.
    unsigned short number;
    // Only the attributes listed are checked. A value of "(none)" requires the attribute to be
    // absent, and an attribute left out of the list may hold anything.
    std::vector<std::pair<const char*, const char*>> expected;
};

// Without this overload GoogleTest would print the case as raw bytes in its messages.
void PrintTo(const DriveCase& c, std::ostream* out) { *out << c.what; }

// Several rows pin down what must not appear: a SAS drive has no SCSI bus and no NCQ attributes,
// the SATA drive shows no rotational speed, and drive 26 shows its hot plug and DRQ counts while
// the seek errors it does not keep stay absent rather than reading 0.
const DriveCase kDriveCases[] = {
    {"a healthy SAS drive",
     0,
     {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"},
      {"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SAS"},
      {"ATTR_NAME_PORT", "1I"},
      {"ATTR_NAME_BOX", "1"},
      {"ATTR_NAME_BAY", "1"},
      {"ATTR_NAME_ROTATIONAL_SPEED", "15000"},
      {"ATTR_NAME_SERIAL_NUMBER", "KXS10001"},
      {"ATTR_NAME_SCSI_BUS", "(none)"},
      {"ATTR_NAME_NCQ_CAPABLE", "(none)"}}},
    {"a failed drive", 1, {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_FAILED"}}},
    {"a drive about to fail", 6, {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_PREDICTIVE_FAILURE"}}},
    {"a SATA drive on two paths, one failed",
     18,
     {{"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SATA"},
      {"ATTR_NAME_NCQ_CAPABLE", "ATTR_VALUE_NCQ_CAPABLE_TRUE"},
      {"ATTR_NAME_NCQ_ENABLED", "ATTR_VALUE_NCQ_ENABLED_TRUE"},
      {"ATTR_NAME_ROTATIONAL_SPEED", "(none)"},
      {"ATTR_NAME_MULTI_DOMAIN_STATUS", "ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE"}}},
    {"a drive being erased",
     25,
     {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_ERASE_IN_PROGRESS"},
      {"ATTR_NAME_ERASE_STATUS", "ATTR_VALUE_ERASE_STATUS_ERASING"}}},
    {"a drive the controller does not support, with counters it does not keep",
     26,
     {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_NOT_SUPPORTED"},
      {"ATTR_NAME_MNP_HOT_PLUG_COUNT", "3"},
      {"ATTR_NAME_MNP_DRQ_TIME_OUTS", "2"},
      {"ATTR_NAME_MNP_SEEK_ERRORS", "(none)"}}},
};

// Takes SetUp and the helpers from SimDriveReaders, so a row runs against a freshly discovered
// "variety" topology.
class SimPhysicalDrives : public SimDriveReaders, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(SimPhysicalDrives, ShowWhatTheControllerReports) {
    const DriveCase& c = GetParam();
    DevicePtr controller = readController("AC:KDXC10001");
    ASSERT_TRUE(controller.get());
    DevicePtr drive = physicalDriveBelow(controller, c.number);
    // These are EXPECT checks with the attribute name in the message, so one run reports all
    // mismatches of a drive instead of stopping at the first.
    for (const auto& e : c.expected) EXPECT_EQ(attribute(drive, e.first), e.second) << e.first;
}

INSTANTIATE_TEST_SUITE_P(Variety, SimPhysicalDrives, ::testing::ValuesIn(kDriveCases),
                         [](const ::testing::TestParamInfo<DriveCase>& info) { return std::to_string(info.index); });

TEST_F(SimDriveReaders, AMultiPathDriveListsEachPathWithItsState) {
    DevicePtr controller = readController("AC:KDXC10001");
    ASSERT_TRUE(controller.get());
    DevicePtr drive = physicalDriveBelow(controller, 9);
    ASSERT_TRUE(drive->hasAttribute("ATTR_NAME_MULTI_DOMAIN_PATHS"));
    // The attribute holds a list with one map per path, and the loop below turns each map into a
    // line of text that can be compared as a whole.
    const Common::list<Core::AttributeValue> paths = drive->getPublicValueFor("ATTR_NAME_MULTI_DOMAIN_PATHS");
    std::vector<std::string> shown;
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        const Common::map<Common::string, Core::AttributeValue> path = *it;
        std::string line;
        // The keys are taken in this fixed order, not in the map's own, so the expected lines can
        // be written out by hand.
        for (const char* key : {"ATTR_NAME_PORT", "ATTR_NAME_BOX", "ATTR_NAME_BAY", "ATTR_NAME_MULTI_DOMAIN_STATUS",
                                "ATTR_NAME_IS_PATH_ACTIVE"}) {
            auto found = path.find(key);
            // A key the path lacks becomes "?", which shows up in the comparison and avoids
            // dereferencing the end iterator. A space follows each value, hence the trailing space
            // in the expected lines.
            line += (found == path.end() ? std::string("?") : text(Common::string(found->second))) + " ";
        }
        shown.push_back(line);
    }
    // The order of the paths matters too. The drive is reached through 1E, while 2E has failed and
    // is therefore not active.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "1E 2 3 ATTR_VALUE_MULTI_DOMAIN_STATUS_OK ATTR_VALUE_IS_PATH_ACTIVE_TRUE ",
                         "2E 2 3 ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE ATTR_VALUE_IS_PATH_ACTIVE_FALSE "}));
}

TEST_F(SimDriveReaders, AControllerWithoutSasFeaturesIsAskedForTheDriveNumberPlus128) {
    DevicePtr controller = readController("AC:KDXC10002");
    ASSERT_TRUE(controller.get());
    const size_t before = requestLog("call = 'bmic'").size();
    DevicePtr drive = physicalDriveBelow(controller, 2);
    const std::vector<LoggedRequest> log = requestLog("call = 'bmic'");
    // Exactly two requests belong to the drive's read, and the assertion keeps the two indexes
    // below inside the log.
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before].opcode, 0x15);
    // The top byte of the logged detail carries the drive number as it was sent: 2 + 128 = 130.
    // Both requests have to use the shifted number.
    EXPECT_EQ(log[before].detail >> 24, 130u);
    EXPECT_EQ(log[before + 1].opcode, 0xA0);
    EXPECT_EQ(log[before + 1].detail >> 24, 130u);
    EXPECT_EQ(attribute(drive, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_INTERFACE"), "ATTR_VALUE_INTERFACE_PARALLEL");
    // This drive is placed by its SCSI id, so it shows that and no port.
    EXPECT_EQ(attribute(drive, "ATTR_NAME_PORT"), "(none)");
    EXPECT_NE(attribute(drive, "ATTR_NAME_SCSI_ID"), "(none)");
    // Compares two yes-or-no answers: it passes when both attributes are present or both are
    // absent, and fails when only one is.
    EXPECT_EQ(attribute(drive, "ATTR_NAME_TRANSFER_RATE") == "(none)",
              attribute(drive, "ATTR_NAME_TRANSFER_MODE") == "(none)")
        << "rate and mode come as a pair";
}

}  // namespace sim_drive_readers_test

namespace sim_drive_readers_test {

TEST_F(SimDriveReaders, AnAsymmetricActiveActiveBoxKeepsItsSubmodeAndLunOwnership) {
    // Boxes are discovered separately from the controllers that SetUp found, and the box must be
    // in the tree before its own controllers can be discovered below it.
    root->perform(Operation(new Operations::DiscoverStorageSystem()));
    DevicePtr box = childKeyed(root, "SS:KDXS10100");
    ASSERT_TRUE(box.get());
    box->perform(Operation(new Operations::DiscoverArrayController()));
    const Core::OperationReturn result = box->perform(Operation(new Operations::ReadStorageSystemInfo()));
    EXPECT_EQ(attribute(result, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(attribute(box, "ATTR_NAME_REDUNDANCY_MODE"), "ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE");
    EXPECT_EQ(attribute(box, "ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE"),
              "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT");
    // The mode and submode are compared as text above; here the device class must draw the same
    // conclusion from them. The cast is unchecked and relies on the box being a storage system,
    // which is what the "SS:" key was looked up for.
    EXPECT_TRUE(static_cast<Schema::StorageSystem&>(*box).hasActiveActiveSettings());
    EXPECT_EQ(attribute(box, "ATTR_NAME_BOX_NAME"), "sas shelf");
}

// A logical drive of the first controller and what its read shows.
struct VolumeCase {
    const char* what;
    // The logical drive number, given both to the constructor and to the drive number attribute by
    // logicalDriveBelow.
    unsigned short number;
    std::vector<std::pair<const char*, const char*>> expected;
};

void PrintTo(const VolumeCase& c, std::ostream* out) { *out << c.what; }

// The rows pair a RAID level with the attributes that depend on it: the two-level RAID 50 and 60
// show a parity group count, while the mirror must show no parity initialization status. Logical
// drive 11 is the same one the gap test above puts in its array.
const VolumeCase kVolumeCases[] = {
    {"RAID 60 in two parity groups",
     9,
     {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_60"},
      {"ATTR_NAME_PARITY_GROUP_COUNT", "2"},
      {"ATTR_NAME_STRIPE_SIZE", "256"},
      {"ATTR_NAME_LOGICAL_DRIVE_NAME", "archive"},
      {"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"}}},
    {"RAID 50 whose media was exchanged",
     13,
     {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_50"},
      {"ATTR_NAME_PARITY_GROUP_COUNT", "2"},
      {"ATTR_NAME_MEDIA_EXCHANGE_READY", "ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE"}}},
    {"a mirror gets no surface attributes, and its accelerator is off",
     11,
     {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_1"},
      {"ATTR_NAME_PARITY_INITIALIZATION_STATUS", "(none)"},
      {"ATTR_NAME_ARRAY_ACCELERATOR", "ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED"},
      {"ATTR_NAME_BLOCK_SIZE", "512"}}},
    {"RAID 6 rebuilding",
     0,
     {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_6"},
      {"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_RECOVERING"},
      {"ATTR_NAME_USEABLE_BLOCKS", "400000000"}}},
};

class SimLogicalDrives : public SimDriveReaders, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(SimLogicalDrives, ShowWhatTheControllerReports) {
    const VolumeCase& c = GetParam();
    DevicePtr controller = readController("AC:KDXC10001");
    ASSERT_TRUE(controller.get());
    DevicePtr volume = logicalDriveBelow(controller, c.number);
    // The read comes after the controller's own read, which readController has done, and it fills
    // the attributes compared below.
    volume->perform(Operation(new Operations::ReadLogicalDriveInfo()));
    for (const auto& e : c.expected) EXPECT_EQ(attribute(volume, e.first), e.second) << e.first;
    // The total is the blocks per drive times the drives, in 64 bits.
    EXPECT_NE(attribute(volume, "ATTR_NAME_TOTAL_BLOCKS"), "(none)");
}

INSTANTIATE_TEST_SUITE_P(Variety, SimLogicalDrives, ::testing::ValuesIn(kVolumeCases),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::to_string(info.index); });

}  // namespace sim_drive_readers_test

namespace sim_drive_readers_test {

// A controller beyond 128 physical drives keeps an erase word per drive past its fixed record.
// (The topology names patterns from 1: its pattern 4 is the bits 3.)
class SimExtendedEraseProgress : public SimulatedStateFixture {};

// The drive of the topology's first controller, read as re-enumeration reads it after the
// controller; empty when no controller was found.
DevicePtr firstControllersDrive(const DevicePtr& root, unsigned short number) {
    // The topology must already be in use, because discovery runs here and not in a SetUp.
    root->perform(Operation(new Operations::DiscoverArrayController()));
    // Checked before the first child is dereferenced; the tests assert on the empty pointer this
    // returns.
    if (root->beginChild() == root->endChild()) return DevicePtr();
    DevicePtr controller = *root->beginChild();
    controller->perform(Operation(new Operations::ReadArrayControllerInfo()));
    // Hung below the controller before the read, for the same reason as in physicalDriveBelow.
    DevicePtr drive = adopt(controller, physicalDrive(number));
    drive->perform(Operation(new Operations::ReadPhysicalDriveInfo()));
    return drive;
}

TEST_F(SimExtendedEraseProgress, ShowsTheDrivesPatternAndPercentage) {
    // A max_physical of 256 lifts the controller beyond 128 drives, the condition for the extended
    // erase word. The first drive is healthy, so progress taken from the wrong drive's word would
    // not show pattern 4 and 69 percent.
    useTopologyText(R"({"name": "erase", "controllers": [{"slot": 1, "serial": "KDXC00501", "model_code": "0x4A2B1A7C",
        "sas": true, "max_physical": 256, "features": ["erase"],
        "physical_drives": [
            {"location": "1I:1:1", "blocks": 585871964, "interface": "SAS"},
            {"location": "1I:1:2", "blocks": 585871964, "interface": "SAS",
             "erase": {"state": "erasing", "pattern": 4, "percent": 69}}]}]})");
    Schema::ModRoot rootDevice;
    // Number 1 is the second drive, the one at 1I:1:2 that is being erased.
    DevicePtr drive = firstControllersDrive(rootDevice.getDevicePtr(), 1);
    ASSERT_TRUE(drive.get());
    EXPECT_EQ(attribute(drive, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_ERASE_IN_PROGRESS");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_ERASE_STATUS"), "ATTR_VALUE_ERASE_STATUS_ERASING");
    // The pattern is published counted from 1 again: the stored bits 3 come back as pattern 4.
    EXPECT_EQ(attribute(drive, "ATTR_NAME_ERASE_PATTERN"), "ATTR_VALUE_ERASE_PATTERN_4");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_ERASE_PERCENT_COMPLETE"), "69");
}

}  // namespace sim_drive_readers_test

namespace sim_drive_readers_test {

// A SAS drive whose identify fails is placed only as far as the cage that holds it tells: the
// cage's port and, when the cage sits in an enclosure, that enclosure's box. Under any other
// holder the drive gets neither, whatever that holder or the device above it carries.
TEST_F(SimDriveReaders, AnUnreadDriveTakesItsPortAndBoxFromItsCageAndTheCagesEnclosureOnly) {
    // Only the port differs between cages; the cage's drive map stays empty because the test hangs
    // the drive below it by hand.
    const auto cage = [](const char* port) {
        return DevicePtr(new Schema::DriveCage(0, 0, port, PhysicalDriveMap(128u)));
    };
    // Each case's enclosure is a device of its own, told apart by its identifier. The port it and
    // the controller carry, and the controller's box, are values no drive may take from them.
    const auto enclosure = [](unsigned char box, const char* id) {
        // The identifier fills two constructor arguments, so enclosures with the same box number 3
        // still remain different devices below the one controller.
        DevicePtr device(new Schema::StorageEnclosure(box, id, id, 0));
        set(device, "ATTR_NAME_PORT", "9E");
        return device;
    };
    // The first row has both sources, the second lacks the enclosure, the third lacks the cage and
    // the last has neither. An enclosure without a cage gives no box either, since the box is
    // reached only through the cage.
    const struct {
        const char* holders;
        std::vector<DevicePtr> chain;  // from the controller down to the drive's holder
        const char* port;
        const char* box;
    } cases[] = {
        {"a cage in an enclosure", {enclosure(3, "KDXE1"), cage("2E")}, "2E", "3"},
        {"a cage straight under the controller", {cage("1I")}, "1I", "(none)"},
        {"an enclosure", {enclosure(3, "KDXE2")}, "(none)", "(none)"},
        {"the controller", {}, "(none)", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holders);
        // All rows work on the same root, so this finds the same controller again in each pass,
        // and the holders of earlier rows are still below it.
        DevicePtr holder = readController("AC:KDXC10001");
        ASSERT_TRUE(holder.get());
        set(holder, "ATTR_NAME_PORT", "9E");
        set(holder, "ATTR_NAME_BOX", "9");
        // Walks down the chain: each device is hung below the previous one and becomes the next
        // holder. With an empty chain the controller itself holds the drive.
        for (const DevicePtr& below : c.chain) holder = adopt(holder, below);
        DevicePtr drive = adopt(holder, physicalDrive(0));
        set(drive, "ATTR_NAME_DEVICE_NUMBER", "0");
        // 0x15 is the first request of a drive's read, as the test of the 128 offset shows. The
        // fault is set anew in every pass and just before the read it has to hit; if the tool
        // refused it, the drive would identify normally and the row would prove nothing.
        ASSERT_EQ(simulatorTool("fault bmic 0x15 1 drive=0 command=4"), 0);
        drive->perform(Operation(new Operations::ReadPhysicalDriveInfo()));
        // A drive that cannot be identified is shown as failed, and its bay stays absent because
        // neither a cage nor an enclosure can tell it.
        EXPECT_EQ(attribute(drive, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_FAILED");
        EXPECT_EQ(attribute(drive, "ATTR_NAME_PORT"), c.port);
        EXPECT_EQ(attribute(drive, "ATTR_NAME_BOX"), c.box);
        EXPECT_EQ(attribute(drive, "ATTR_NAME_BAY"), "(none)");
    }
}

}  // namespace sim_drive_readers_test

namespace sim_drive_readers_test {

// Each monitoring counter of a drive's statistics and the attribute it is shown as. Every value
// differs from the others and needs its member's whole width, so a counter read from a
// neighbouring member, or at a narrower width, shows another value.
struct Counter {
    // Used as the key in the topology's "mnp" object, so it must match the spelling the simulator
    // knows.
    const char* member;
    const char* attribute;
    // Kept as text because it is written into the JSON unquoted, as a number, and later compared
    // with the published text as it stands.
    const char* value;
};

// The values are picked by width. 8589934593 is 2^33 + 1, so reading only 32 bits would show 1;
// 70001 cut to 16 bits would show 4465; 301 cut to 8 bits would show 45. A counter added here
// needs a value that is both unused and too large for the next narrower width.
const Counter kCounters[] = {
    {"qwSectorsRead", "ATTR_NAME_MNP_SECTORS_READ", "8589934593"},
    {"qwSectorsWritten", "ATTR_NAME_MNP_SECTORS_WRITTEN", "8589934594"},
    {"dwReadErrorsHard", "ATTR_NAME_MNP_HARD_READ_ERRORS", "70001"},
    {"dwReadErrorsRetryRecovered", "ATTR_NAME_MNP_RETRY_RECOVERED_READ_ERRORS", "70002"},
    {"qwReadErrorsECCCorrected", "ATTR_NAME_MNP_ECC_RECOVERED_READ_ERRORS", "8589934595"},
    {"dwWriteErrorsHard", "ATTR_NAME_MNP_HARD_WRITE_ERRORS", "70003"},
    {"dwWriteErrorsRetryRecovered", "ATTR_NAME_MNP_RETRY_RECOVERED_WRITE_ERRORS", "70004"},
    {"qwSeekCount", "ATTR_NAME_MNP_SEEK_COUNT", "8589934596"},
    {"qwSeekErrors", "ATTR_NAME_MNP_SEEK_ERRORS", "8589934597"},
    {"dwHotPlugCount", "ATTR_NAME_MNP_HOT_PLUG_COUNT", "70005"},
    {"wRecoversFailedRead", "ATTR_NAME_MNP_FAILED_READ_RECOVERS", "301"},
    {"dwBusFaults", "ATTR_NAME_MNP_SCSI_BUS_FAULTS", "70006"},
    {"wDRQTimeOuts", "ATTR_NAME_MNP_DRQ_TIME_OUTS", "302"},
    {"wOtherTimeOuts", "ATTR_NAME_MNP_OTHER_TIME_OUTS", "303"},
    {"wSpinRetries", "ATTR_NAME_MNP_SPIN_UP_ERRORS", "304"},
    {"wFormatErrors", "ATTR_NAME_MNP_FORMAT_ERRORS", "305"},
    {"dwNotReadyFailures", "ATTR_NAME_MNP_NOT_READY_ERRORS", "70007"},
    {"wRecoversFailedWrite", "ATTR_NAME_MNP_FAILED_WRITE_RECOVERS", "306"},
    {"wAbortedCommandFailures", "ATTR_NAME_MNP_ABORTED_COMMANDS", "307"},
    {"wHardwareErrors", "ATTR_NAME_MNP_HARDWARE_ERRORS", "308"},
    {"wMediaFailures", "ATTR_NAME_MNP_MEDIA_FAILURES", "309"},
    {"wBadTargetCount", "ATTR_NAME_MNP_BAD_TARGET_ERRORS", "310"},
};

class SimDriveCounters : public SimulatedStateFixture {};

TEST_F(SimDriveCounters, EveryCounterIsShownFromItsOwnMember) {
    std::string counters;
    // Builds the members of one JSON object, such as "qwSectorsRead": 8589934593, with a comma
    // before all but the first.
    for (const Counter& c : kCounters)
        counters += std::string(counters.empty() ? "" : ", ") + "\"" + c.member + "\": " + c.value;
    useTopologyText(
        R"({"name": "counters", "controllers": [{"slot": 1, "serial": "KDXC00601", "model_code": "0x4A2B1A7C",
        "sas": true, "physical_drives": [{"location": "1I:1:1", "blocks": 585871964, "interface": "SAS", "mnp": {)" +
        counters + "}}]}]}");
    Schema::ModRoot rootDevice;
    // Number 0 is the only drive in this topology, and it carries all the counters at once, so a
    // mix-up between two members shows as a wrong value.
    DevicePtr drive = firstControllersDrive(rootDevice.getDevicePtr(), 0);
    ASSERT_TRUE(drive.get());
    // The member's name goes into the message, so a failure points to the counter that was read
    // wrongly.
    for (const Counter& c : kCounters) EXPECT_EQ(attribute(drive, c.attribute), c.value) << c.member;
}

}  // namespace sim_drive_readers_test
