// Replacing an array by an empty one and moving it onto named drives: what their capability
// trees offer, the availability rule they share, and the change records written.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "operations/writemovearray.h"
#include "operations/writereplacearray.h"
#include "tests/operations/transformation_tree.h"

namespace {

using namespace TransformationTesting;
using Operations::WriteMoveArray;
using Operations::WriteReplaceArray;
namespace CM = Interface::ConfigMod::Array;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
// Checks two ways of relocating an array: onto the drives of an empty array, and onto drives named
// one by one. The tests build an array with two logical drives, then read the capability tree, the
// filter's reason or the 0x54 change records the scripted unit recorded, one record per logical
// drive. The tree's array member follows the array added last, so other arrays must be added
// before the one under test. The last tests script a controller that refuses a change halfway, to
// check the single retry.
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;

// Fixture for both operations, which act on whichever array was added last.
class ArrayRelocation : public TransformableArray {
protected:
    // Another array of the unit, with `logicalDrives` as its map, named `id`.
    void otherArray(const char* id, std::initializer_list<unsigned int> data, unsigned long long blocksPerDrive,
                    std::initializer_list<unsigned int> spares = {}, bool holdsLogicalDrive = false) {
        // The map alone marks the array as used: number 7 is set in it, but no logical drive
        // device is added.
        LogicalDriveMap numbers;
        if (holdsLogicalDrive) numbers.set(7, true);
        tree.addArray(drives(data), drives(spares), blocksPerDrive, 2048, numbers);
        publish(*tree.array, UNIQUE_ID, Common::string(id));
    }
    // Three data drives with a RAID 5 and a RAID 0 logical drive behind it, 60,000 blocks in all.
    void arrayOfTwoLogicalDrives() {
        // Data drives 0 to 2, logical drives 0 and 1, and drive 9 as spare. The spare matters
        // later, since replacing and moving must not carry it over.
        array({0, 1, 2}, {0, 1}, 100000, {9});
        publish(*tree.array, UNIQUE_ID, Common::string("A-OLD"));
        // Three drives of 10,240 blocks occupy 30,720 with parity; the RAID 0 drive behind it adds
        // 3 x 9,856 = 29,568. Together 60,288 blocks need room elsewhere.
        publish(*tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 10240, 20480, 128, 1}), LD::ATTR_NAME_TOTAL_BLOCKS,
                30720u);
        publish(*tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_0, 10240, 9856, 29568, 128, 0}),
                LD::ATTR_NAME_TOTAL_BLOCKS, 29568u);
    }
    // Asks about the array added last; an empty text means available.
    std::string reason(Common::shared_ptr<Core::Filter> filter) { return reasonOf(filter->apply(tree.array)); }
};

// Each rejected array breaks one condition. A-WIDER has four drives instead of three, A-USED has
// room but a logical drive in its map, and A-SHORT offers (22,143 - 2,048) x 3 = 60,285 blocks,
// three too few. A-EXACT shows that an exact fit is enough.
TEST_F(ArrayRelocation, OnlyAnEmptyArrayOfAsManyDrivesWithRoomReplacesOne) {
    otherArray("A-ROOMY", {3, 4, 5}, 22528);  // (22,528 - 2,048) x 3 = 61,440: room for 60,288
    otherArray("A-EXACT", {6, 7, 8}, 22144);  // (22,144 - 2,048) x 3 = 60,288 exactly
    otherArray("A-WIDER", {10, 11, 12, 13}, 100000);
    otherArray("A-USED", {14, 15, 16}, 100000, {}, true);
    otherArray("A-SHORT", {17, 18, 19}, 22143);
    // Must come last: it makes the array to be replaced the current one.
    arrayOfTwoLogicalDrives();
    const std::vector<CapabilityPtr> classes = childrenOf(WriteReplaceArray().getCapabilityPtr(tree.array));
    ASSERT_EQ(1u, classes.size());
    EXPECT_EQ((std::vector<std::string>{"A-ROOMY", "A-EXACT"}), valuesOf(classes[0], UNIQUE_ID));
    EXPECT_EQ("", reason(WriteReplaceArray().pFilter()));
}

// The shared rule, one condition broken at a time.
TEST_F(ArrayRelocation, TheSharedRuleGivesTheFirstReasonThatApplies) {
    arrayOfTwoLogicalDrives();
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_VALID_REPLACEMENT_ARRAY_NOT_AVAILABLE,
              reason(WriteReplaceArray().pFilter()));
    // The array's own drives do not count as a destination; without an unassigned drive there is
    // nothing to move onto.
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVES_FOR_TRANSFORMATION_NOT_AVAILABLE,
              reason(WriteMoveArray().pFilter()));
    privateText(*tree.controllerPtr, AC::ATTR_NAME_ACE_SUPPORTED, AC::ATTR_VALUE_ACE_SUPPORTED_FALSE);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ACE_NOT_SUPPORTED, reason(WriteReplaceArray().pFilter()));
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ACE_NOT_SUPPORTED, reason(WriteMoveArray().pFilter()));
    // A status that is absent is treated like one that is not OK.
    tree.array->Clear(A::ATTR_NAME_STATUS);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK, reason(WriteReplaceArray().pFilter()));
    tree.transformationCache(0);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO, reason(WriteMoveArray().pFilter()));
}

// Memory is zero as well, which would give its own reason; the unknown reason shows that the lack
// of logical drives is checked before it.
TEST_F(ArrayRelocation, AnArrayWithoutLogicalDrivesIsRefusedFirst) {
    array({0, 1, 2}, {});
    tree.transformationCache(0);
    EXPECT_EQ(KReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN, reason(WriteReplaceArray().pFilter()));
}

// Both logical drives must be rewritten, in order of number, with the drive map of the other array
// in place of their own.
TEST_F(ArrayRelocation, ReplacingRewritesEveryLogicalDriveOntoTheOtherArraysDrivesAndSpares) {
    otherArray("A-NEW", {4, 5, 6}, 100000, {10});
    arrayOfTwoLogicalDrives();
    const Core::OperationReturn result =
        perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteReplaceArray()), {{UNIQUE_ID, "A-NEW"}});
    EXPECT_TRUE(result);
    const std::vector<SentBmicRequest> changes = sentWith(0x54);
    ASSERT_EQ(2u, changes.size());
    for (unsigned int n = 0; n < 2; ++n) {
        EXPECT_EQ(n, changes[n].unit);
        // The data drive map starts at byte 98 with one bit per drive: 0x70 sets bits 4, 5 and 6.
        EXPECT_EQ(0x70u, field(changes[n].bytes, 98, 1)) << "drives 4 to 6";
        EXPECT_EQ(3u, field(changes[n].bytes, 10, 2));
    }
    // The spare map starts at byte 114, so drive 10 is bit 2 of byte 115, or 0x04. The old spare 9
    // would be 0x02 in the same byte and must be gone.
    EXPECT_EQ(0x04u, field(changes[0].bytes, 115, 1)) << "spare 10 of the other array";
    EXPECT_EQ(0u, field(changes[1].bytes, 114, 16)) << "a RAID 0 logical drive has no spares";
}

// Tries no argument, the id of a physical drive and the array's own id. In all three cases the
// result names the argument at fault and no command goes out.
TEST_F(ArrayRelocation, AReplacementThatIsNoArrayIsRefusedUnsent) {
    arrayOfTwoLogicalDrives();
    for (const Arguments& arguments : {Arguments{}, Arguments{{UNIQUE_ID, "PD0"}}, Arguments{{UNIQUE_ID, "A-OLD"}}}) {
        const Core::OperationReturn result =
            perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteReplaceArray()), arguments);
        EXPECT_FALSE(result);
        EXPECT_EQ(UNIQUE_ID, text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)));
    }
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

// Drive 3 matches the array's 100,000 blocks per drive and is offered. Drive 4 is one block short,
// drive 5 is large enough but has another interface, and drive 6 is large enough but still being
// erased.
TEST_F(ArrayRelocation, MovingOffersTheArraysDrivesAndLargeEnoughUnassignedOnes) {
    arrayOfTwoLogicalDrives();
    physicalDrive(3, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, 100000);
    physicalDrive(4, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, 99999);
    physicalDrive(5, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, 200000, "SATA");
    DevicePtr erasing = physicalDrive(6, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, 200000);
    publish(*erasing, PD::ATTR_NAME_STATUS, Common::string(PD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS));
    const std::vector<CapabilityPtr> classes = childrenOf(WriteMoveArray().getCapabilityPtr(tree.array));
    ASSERT_EQ(1u, classes.size());
    EXPECT_EQ((std::vector<std::string>{"PD0", "PD1", "PD2", "PD3"}), valuesOf(classes[0], UNIQUE_ID));
    const std::vector<CapabilityPtr> offered = childrenOf(classes[0]);
    // The drives the array already has are preselected, so the default choice is to stay where it
    // is.
    EXPECT_TRUE(isDefault(offered[0]) && isCurrent(offered[0]));
    EXPECT_FALSE(isDefault(offered[3]) || isCurrent(offered[3]));
    // Minimum and maximum are equal: a move keeps the number of drives, here three.
    EXPECT_EQ("3", attributeOf(*classes[0], CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM));
    EXPECT_EQ("3", attributeOf(*classes[0], CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM));
}

// Three arguments are given, but PD3 appears twice and counts once, which leaves two drives for an
// array of three.
TEST_F(ArrayRelocation, MovingNeedsAsManyDrivesAsTheArrayHas) {
    arrayOfTwoLogicalDrives();
    physicalDrive(3, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, 100000);
    const Core::OperationReturn result =
        perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteMoveArray()),
                {{UNIQUE_ID, "PD0"}, {UNIQUE_ID, "PD3"}, {UNIQUE_ID, "PD3"}});
    EXPECT_EQ(OR::ATTR_VALUE_STATUS_FAILURE, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_EQ(CM::ATTR_VALUE_OPERATION_FAILURE_REASON_INVALID_NUMBER_OF_DISKS,
              text(result.getValueFor(OR::ATTR_NAME_OPERATION_FAILURE_REASON)));
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

// Two old drives and a new one: the map 0x0B sets bits 0, 1 and 3. The RAID 5 drive loses spare 9
// too, because a move names data drives only, whereas a replacement brings the other array's
// spares.
TEST_F(ArrayRelocation, MovingOntoANewDriveRewritesEveryLogicalDriveWithoutSpares) {
    arrayOfTwoLogicalDrives();
    physicalDrive(3, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, 100000);
    const Core::OperationReturn result =
        perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteMoveArray()),
                {{UNIQUE_ID, "PD0"}, {UNIQUE_ID, "PD1"}, {UNIQUE_ID, "PD3"}});
    EXPECT_TRUE(result);
    const std::vector<SentBmicRequest> changes = sentWith(0x54);
    ASSERT_EQ(2u, changes.size());
    for (const SentBmicRequest& change : changes) {
        EXPECT_EQ(0x0Bu, field(change.bytes, 98, 1)) << "drives 0, 1 and 3";
        EXPECT_EQ(0u, field(change.bytes, 114, 16)) << "no spares after a move";
    }
}

// Naming the present drives is a success with nothing to do, so the spare is not dropped either.
TEST_F(ArrayRelocation, MovingOntoItsOwnDrivesSendsNothing) {
    arrayOfTwoLogicalDrives();
    physicalDrive(3, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, 100000);
    const Core::OperationReturn result =
        perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteMoveArray()),
                {{UNIQUE_ID, "PD0"}, {UNIQUE_ID, "PD1"}, {UNIQUE_ID, "PD2"}});
    EXPECT_TRUE(result);
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

using Commands = std::vector<std::pair<unsigned char, unsigned short>>;

// Runs the same move, from PD2 to PD3, against a controller that turns down the second logical
// drive a chosen number of times.
class RefusedMove : public ArrayRelocation {
public:
    // The commands sent, by logical drive, while the controller refuses the change of logical
    // drive 1 the first `refusals` times.
    Commands moveRefusingSecondChange(int refusals, bool& succeeded) {
        arrayOfTwoLogicalDrives();
        physicalDrive(3, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, 100000);
        // The count lives behind a shared pointer because the lambda captures by value and may not
        // alter its own copies; the pointer lets it count across calls.
        auto refused = std::make_shared<int>(0);
        tree.unit().script.answer = [=](BMICDevice::BMICRequest& request, size_t) {
            // A sense must be answered with a configuration first, since the change record is
            // built upon what the controller reports.
            if (request.command == 0x50) senseConfiguration(request);
            // Lets everything through but changes of logical drive 1, and those too once the
            // wanted number of refusals is reached.
            if (request.command != 0x54 || request.unit != 1 || *refused == refusals) return true;
            ++*refused;
            request.commandStatus = 4;
            return false;
        };
        succeeded =
            static_cast<bool>(perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteMoveArray()),
                                      {{UNIQUE_ID, "PD0"}, {UNIQUE_ID, "PD1"}, {UNIQUE_ID, "PD3"}}));
        Commands sent;
        for (const SentBmicRequest& request : tree.unit().script.sent())
            sent.emplace_back(request.command, request.unit);
        return sent;
    }
};

// A move the controller refuses after the first logical drive moved leaves the array over old and
// new drives: the second is sensed afresh and asked for once more.
const Commands kAskedAgain = {{0x50, 0}, {0x54, 0}, {0x50, 1}, {0x54, 1}, {0x50, 1}, {0x54, 1}};

// Logical drive 0 has already moved, so the operation does not give up: the second change is
// refused once, asked for again after a new sense, and accepted. The move as a whole then counts
// as a success.
TEST_F(RefusedMove, AMoveRefusedAfterItsFirstLogicalDriveAsksOnceMoreForTheRest) {
    bool succeeded = false;
    EXPECT_EQ(moveRefusingSecondChange(1, succeeded), kAskedAgain);
    EXPECT_TRUE(succeeded);
}

// With two refusals the commands are the same as with one, so there is no third attempt, but the
// result is a failure.
TEST_F(RefusedMove, ASecondRefusalOfTheRestStands) {
    // Starts with the opposite of the expected result, so the check fails if the helper never sets
    // it.
    bool succeeded = true;
    EXPECT_EQ(moveRefusingSecondChange(2, succeeded), kAskedAgain);
    EXPECT_FALSE(succeeded);
}

}  // namespace
