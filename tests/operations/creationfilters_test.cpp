// Whether arrays and logical drives can be created: the unit's limits, its unassigned drives, an
// array's status, offset and free space, and the two filters of the automatic configuration.
#include <gtest/gtest.h>

#include <string>

#include "core/kelmmod.h"
#include "operations/filters/creation_filters.h"
#include "schema/logicaldrive.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/scripted_unit.h"

namespace {

using HandBuiltTree::adopt;
using HandBuiltTree::DevicePtr;
using HandBuiltTree::set;
using HandBuiltTree::text;
using ScriptedUnits::ScriptedUnit;

const char* const kController = "ATTR_VALUE_TYPE_ARRAY_CONTROLLER";
const char* const kStorageSystem = "ATTR_VALUE_TYPE_STORAGE_SYSTEM";
const char* const kAvailable = "available";

// Reduces a verdict to one string, so one comparison checks acceptance and refusal alike: a
// verdict that converts to true becomes kAvailable, a refusal becomes the reason it carries.
std::string verdictOf(const Core::Filter& filter, const DevicePtr& device) {
    const Core::FilterReturn verdict = filter.apply(device);
    if (verdict) return kAvailable;
    return text(verdict.getValueFor(Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
}

// A unit (a local controller, or a storage system holding a controller) whose controllers are
// in good order, answering every controller command with an all-zero record.
class Unit {
public:
    explicit Unit(const char* type = kController, uint16_t logicalLimit = 32) {
        ScriptedUnit* unit = new ScriptedUnit(type, logicalLimit, 128);
        self = adopt(m_root.getDevicePtr(), DevicePtr(unit));
        // For a lone controller both handles name the same device. For a storage system,
        // controller moves on to a child device, so tests change the controller's state through
        // controller and hang drives and arrays from self.
        controller = self;
        if (std::string(type) == kStorageSystem) controller = adopt(self, HandBuiltTree::controller("KDXC01400", true));
        set(controller, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
    }

    // An array of `dataDrives` drives numbered from `firstDrive`, in order, with free space.
    DevicePtr addArray(unsigned short number, unsigned int firstDrive = 0, unsigned int dataDrives = 1,
                       const char* freeBlocks = "10000000") {
        // Only data gets bits; none fills the four remaining map parameters, so no drive is listed
        // in another role. With firstDrive 1 and dataDrives 3, bits 1, 2 and 3 are set.
        PhysicalDriveMap data(128u), none(128u);
        for (unsigned int n = 0; n < dataDrives; ++n) data.set(firstDrive + n, true);
        DevicePtr array =
            adopt(self, DevicePtr(new Schema::Array(number, LogicalDriveMap(), data, none, none, none, none)));
        set(array, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
        set(array, "ATTR_NAME_NEXT_DATA_OFFSET", "0");
        // A null pointer leaves the attribute off the array altogether, which is a different input
        // from a count of zero.
        if (freeBlocks) set(array, "ATTR_NAME_FREE_BLOCKS", freeBlocks);
        return array;
    }
    void addLogicalDrive(const DevicePtr& array, unsigned short number) {
        adopt(array, DevicePtr(new Schema::LogicalDrive(number, nullptr, false, "")));
    }
    void addDrive(unsigned short number, const char* driveType, const char* status) {
        DevicePtr drive = adopt(self, HandBuiltTree::physicalDrive(number));
        set(drive, "ATTR_NAME_DRIVE_TYPE", driveType);
        set(drive, "ATTR_NAME_STATUS", status);
    }

private:
    // Declared before the two handles, so it is destroyed after them.
    Schema::ModRoot m_root;

public:
    DevicePtr self;
    DevicePtr controller;
};

const char* const kUnassigned = "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED";
const char* const kOk = "ATTR_VALUE_STATUS_OK";

// Arrays and logical drives are each held against the limit of 32 and are not added together: 2
// arrays with 31 logical drives pass although they sum to 33, while reaching 32 of either kind
// refuses a new array.
TEST(CreateArrayFilter, CountsArraysAndLogicalDrivesAgainstTheUnitsLimit) {
    struct Case {
        const char* what;
        unsigned int arrays;
        unsigned int logicalDrives;  // spread over the arrays, the rest on the first
        const char* verdict;
    } cases[] = {
        {"31 logical drives in 31 arrays", 31, 31, kAvailable},
        {"32 logical drives in 2 arrays", 2, 32, "ATTR_VALUE_UNAVAILABLE_REASON_MAX_ARRAY_COUNT_REACHED"},
        {"32 arrays without logical drives", 32, 0, "ATTR_VALUE_UNAVAILABLE_REASON_MAX_ARRAY_COUNT_REACHED"},
        {"31 logical drives in 2 arrays", 2, 31, kAvailable},
    };
    for (const Case& c : cases) {
        Unit unit;
        std::vector<DevicePtr> arrays;
        for (unsigned short a = 0; a < c.arrays; ++a) arrays.push_back(unit.addArray(a, a));
        // Gives each array one logical drive in turn and puts the surplus on the first. With 2
        // arrays and 32 logical drives the first holds 31 and the second 1, so neither reaches 32
        // alone and the count has to run over the whole unit.
        for (unsigned short n = 0; n < c.logicalDrives; ++n) unit.addLogicalDrive(arrays[n < c.arrays ? n : 0], n);
        // Drive 100 lies above the numbers the arrays use. Without it the accepted cases would be
        // refused for lack of an unassigned drive.
        unit.addDrive(100, kUnassigned, kOk);
        EXPECT_EQ(verdictOf(FilterCreateArray(), unit.self), c.verdict) << c.what;
    }
}

// The unit holds one drive per case, so that drive alone decides. An unassigned drive that has
// failed or is being erased does not count, nor does a healthy data or spare drive.
TEST(CreateArrayFilter, NeedsAnUnassignedDriveThatWorksOrIsOnlyPredictedToFail) {
    struct Case {
        const char* driveType;
        const char* status;
        const char* verdict;
    } cases[] = {
        {kUnassigned, kOk, kAvailable},
        {kUnassigned, "ATTR_VALUE_STATUS_PREDICTIVE_FAILURE", kAvailable},
        {kUnassigned, "ATTR_VALUE_STATUS_FAILED",
         "ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE"},
        {kUnassigned, "ATTR_VALUE_STATUS_ERASE_IN_PROGRESS",
         "ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE"},
        {"ATTR_VALUE_DRIVE_TYPE_DATA", kOk,
         "ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE"},
        {"ATTR_VALUE_DRIVE_TYPE_SPARE", kOk,
         "ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE"},
    };
    for (const Case& c : cases) {
        Unit unit;
        unit.addDrive(0, c.driveType, c.status);
        EXPECT_EQ(verdictOf(FilterCreateArray(), unit.self), c.verdict) << c.driveType << " " << c.status;
    }
}

TEST(CreateArrayFilter, AControllerInsideAStorageSystemIsNotAskedButItsStorageSystemIs) {
    Unit box(kStorageSystem);
    box.addDrive(0, kUnassigned, kOk);
    set(box.controller, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE");
    // Both filters turn down the inner controller as not applicable, yet accept the storage system
    // around it with the same drive, so the question has to be put to the unit that holds the
    // drives.
    EXPECT_EQ(verdictOf(FilterCreateArray(), box.controller), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    EXPECT_EQ(verdictOf(FilterConfigureUnassignedPhysicalDrive(), box.controller),
              "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    EXPECT_EQ(verdictOf(FilterCreateArray(), box.self), kAvailable);
    EXPECT_EQ(verdictOf(FilterConfigureUnassignedPhysicalDrive(), box.self), kAvailable);
}

TEST(CreateArrayFilter, AControllerOutOfOrderComesFirst) {
    Unit unit;
    set(unit.controller, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_FAILED");
    // This unit has no drives either, so the missing-drive reason would also fit; the controller's
    // status wins because it is judged first.
    EXPECT_EQ(verdictOf(FilterCreateArray(), unit.self), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK");
    EXPECT_EQ(verdictOf(FilterConfigureUnassignedPhysicalDrive(), unit.self),
              "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK");
    // A null device is a permitted input and gets a reason of its own.
    EXPECT_EQ(verdictOf(FilterCreateArray(), DevicePtr()),
              "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED");
}

// The last case breaks both status and limit and expects the status reason, which fixes that
// order. The smallest drive takes 32130 blocks, two cylinders of 255 x 63 = 16065, so 32129 fails.
// The offset must fit 32 bits, and 4294967295 is the highest value that does.
TEST(CreateLogicalDriveFilter, AsksStatusLimitOffsetAndSpaceInThatOrder) {
    struct Case {
        const char* what;
        // Passed to the filter's constructor; true drops the logical-drive limit, so a unit
        // already holding 32 still passes.
        bool skipCount;
        unsigned int otherLogicalDrives;
        const char* status;
        const char* offset;
        const char* freeBlocks;  // null: the attribute is missing
        const char* verdict;
    } cases[] = {
        {"room for the smallest drive", false, 0, kOk, "0", "32130", kAvailable},
        {"one block short of the smallest drive", false, 0, kOk, "0", "32129",
         "ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE"},
        {"the largest offset a record holds", false, 0, kOk, "4294967295", "10000000", kAvailable},
        {"one block past it", false, 0, kOk, "4294967296", "10000000",
         "ATTR_VALUE_UNAVAILABLE_REASON_MAX_CREATEABLE_OFFSET_REACHED"},
        {"at the unit's logical-drive limit", false, 32, kOk, "0", "10000000",
         "ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED"},
        {"one below the limit", false, 31, kOk, "0", "10000000", kAvailable},
        {"at the limit for a drive that only grows", true, 32, kOk, "0", "10000000", kAvailable},
        {"no free blocks published", false, 0, kOk, "0", nullptr, "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK"},
        {"an array in another status", false, 0, "ATTR_VALUE_STATUS_FAILED", "0", "10000000",
         "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK"},
        {"a bad array at the limit", false, 32, "ATTR_VALUE_STATUS_FAILED", "0", "10000000",
         "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK"},
    };
    for (const Case& c : cases) {
        Unit unit;
        // With a null count the free-blocks attribute is absent, and the filter answers with the
        // array-status reason even though the status itself is OK.
        DevicePtr array = unit.addArray(0, 0, 1, c.freeBlocks);
        // The existing logical drives go on a second array, so the limit has to be counted over
        // the unit rather than on the array being asked about.
        DevicePtr other = unit.addArray(1, 8);
        for (unsigned short n = 0; n < c.otherLogicalDrives; ++n) unit.addLogicalDrive(other, n);
        set(array, "ATTR_NAME_STATUS", c.status);
        set(array, "ATTR_NAME_NEXT_DATA_OFFSET", c.offset);
        EXPECT_EQ(verdictOf(FilterCreateLogicalDrive(c.skipCount), array), c.verdict) << c.what;
    }
}

TEST(CreateLogicalDriveFilter, SizesTheSpaceOverTheArraysDataDrivesInWholeCylinders) {
    // Three drives share the free blocks in whole stripes; the size is then rounded down to whole
    // cylinders of 255 heads and 63 sectors: 3 x 10752 blocks hold two (32130 blocks), 3 x 10240
    // only one.
    struct Case {
        const char* freeBlocks;
        const char* verdict;
    } cases[] = {{"32256", kAvailable}, {"30720", "ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE"}};
    for (const Case& c : cases) {
        Unit unit;
        // Status and offset keep addArray's good values, so space alone decides. 32256 blocks
        // leave 126 over after two cylinders and pass; 30720 are 1410 short of 32130 and round
        // down to one cylinder.
        DevicePtr array = unit.addArray(0, 0, 3, c.freeBlocks);
        EXPECT_EQ(verdictOf(FilterCreateLogicalDrive(false), array), c.verdict) << c.freeBlocks;
    }
}

TEST(CreateLogicalDriveFilter, AControllerOutOfOrderRefusesEveryArray) {
    Unit unit;
    // With addArray's defaults this array would be accepted, so the refusal below comes from its
    // controller's state.
    DevicePtr array = unit.addArray(0);
    set(unit.controller, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_FAILED");
    EXPECT_EQ(verdictOf(FilterCreateLogicalDrive(false), array),
              "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK");
}

TEST(ConfigureUnusedSpaceFilter, TakesTheFirstArrayWithRoomAndOtherwiseTheLastReason) {
    // With no array to ask, the answer is a lack of space, not success.
    Unit none;
    EXPECT_EQ(verdictOf(FilterConfigureUnusedSpace(), none.self),
              "ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE");

    Unit secondHasRoom;
    // 100 blocks are too few, but this refusal must not end the search, because the second array
    // has room.
    secondHasRoom.addArray(0, 0, 1, "100");
    secondHasRoom.addArray(1, 1, 1, "1000000");
    EXPECT_EQ(verdictOf(FilterConfigureUnusedSpace(), secondHasRoom.self), kAvailable);

    Unit neither;
    // The first array fails for space; the second has ample space but an offset one past the
    // 32-bit maximum. The reason of the last array is the one reported.
    neither.addArray(0, 0, 1, "100");
    DevicePtr last = neither.addArray(1, 1, 1, "1000000");
    set(last, "ATTR_NAME_NEXT_DATA_OFFSET", "4294967296");
    EXPECT_EQ(verdictOf(FilterConfigureUnusedSpace(), neither.self),
              "ATTR_VALUE_UNAVAILABLE_REASON_MAX_CREATEABLE_OFFSET_REACHED");
    EXPECT_EQ(verdictOf(FilterConfigureUnusedSpace(), last),
              "ATTR_VALUE_UNAVAILABLE_REASON_MAX_CREATEABLE_OFFSET_REACHED");
}

}  // namespace
