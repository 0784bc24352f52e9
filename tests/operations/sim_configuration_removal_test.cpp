// Deleting logical drives and arrays and clearing a controller through the simulated library:
// what is offered, the order of the controller's deletes, what a rescan then shows, and the
// refusals the caller sees.
#include "operations/writedeletelogicaldrive.h"
#include "schema/array.h"
#include "tests/operations/configured_controller.h"

namespace sim_configuration_removal_test {

// Exercises removal on one fixed configuration, mostly in the same rhythm: offer() tells whether
// the tree allows an operation or gives the reason it does not, perform() runs it,
// configurationWrites() lists the logical drive numbers written in the order they were sent, and a
// rescan shows what is left. Results are read only after that rescan. The order of writes matters
// as much as the outcome, because drives sharing an array have to go from the back. Arrays without
// logical drives and changes of spares are covered on the same controller.
const char* const kDeleteLogicalDrive = "OPERATION_WRITE_DELETE_LOGICAL_DRIVE";
const char* const kDeleteArray = "OPERATION_WRITE_DELETE_ARRAY";
const char* const kClear = "OPERATION_WRITE_CLEAR_CONFIGURATION";
const char* const kCreateArray = "OPERATION_WRITE_CREATE_ARRAY";
const char* const kLogicalDrive = "ATTR_VALUE_TYPE_LOGICAL_DRIVE";
const char* const kArray = "ATTR_VALUE_TYPE_ARRAY";

// A RAID 1 array of one logical drive, and an array of a RAID 5 and, behind it, a RAID 1+0
// logical drive with a spare; four unassigned drives.
class SimConfigurationRemoval : public ConfiguredController {
protected:
    // The exact keys are asserted because the tests address drives by number: 0 is alone on array
    // 0, while 1 and 2 share array 1 with 2 behind.
    void SetUp() override {
        useTopologyFile(shippedTopology("default.json"));
        ASSERT_NE(discover("KDXC00001").get(), nullptr);
        ASSERT_EQ(keysOfType(kLogicalDrive),
                  (std::vector<std::string>{"AC:KDXC00001,LD:0", "AC:KDXC00001,LD:1", "AC:KDXC00001,LD:2"}));
    }
};

// Last is meant per array, not per controller: drive 0 qualifies because it is alone, drive 2
// because nothing lies behind it, and drive 1 is held back by drive 2.
TEST_F(SimConfigurationRemoval, OnlyTheLastLogicalDriveOfAnArrayIsOfferedForDeletion) {
    EXPECT_EQ(offer(keyed("AC:KDXC00001,LD:0"), kDeleteLogicalDrive), "offered");
    EXPECT_EQ(offer(keyed("AC:KDXC00001,LD:1"), kDeleteLogicalDrive),
              "ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_LOGICAL_DRIVE_IN_ARRAY");
    EXPECT_EQ(offer(keyed("AC:KDXC00001,LD:2"), kDeleteLogicalDrive), "offered");
}

TEST_F(SimConfigurationRemoval, DeletingTheLastLogicalDriveOfAnArrayLeavesTheOthers) {
    const Core::OperationReturn result = perform(keyed("AC:KDXC00001,LD:2"), kDeleteLogicalDrive);
    ASSERT_TRUE(result) << statusOf(result);
    EXPECT_EQ(configurationWrites(), std::vector<unsigned int>{2});
    rescan();
    EXPECT_EQ(keysOfType(kLogicalDrive), (std::vector<std::string>{"AC:KDXC00001,LD:0", "AC:KDXC00001,LD:1"}));
    // The offer depends on position alone: the same drive was refused while drive 2 lay behind it.
    EXPECT_EQ(offer(keyed("AC:KDXC00001,LD:1"), kDeleteLogicalDrive), "offered") << "now the last of its array";
}

TEST_F(SimConfigurationRemoval, ALogicalDriveTheHostUsesIsNeitherOfferedNorDeleted) {
    // The flag is set in the simulator's data, so a rescan is needed before the tree can refuse
    // anything because of it.
    execute("UPDATE logical_drives SET in_use = 1 WHERE number = 2");
    rescan();
    const DevicePtr busy = keyed("AC:KDXC00001,LD:2");
    EXPECT_EQ(offer(busy, kDeleteLogicalDrive), "ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS");
    // One busy drive blocks everything that would include it: array 1 is refused although drive 1
    // is idle, and so is clearing the controller.
    EXPECT_EQ(offer(keyed("AC:KDXC00001,A:1"), kDeleteArray),
              "ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE");
    EXPECT_EQ(offer(controller, kClear), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE");

    // A caller that performs it all the same gets a failure, and nothing is written.
    const Core::OperationReturn refused =
        busy->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::WriteDeleteLogicalDrive()));
    // The operation is handed straight to the device here, so the refusal has to come from the
    // operation itself and not just from what the tree offers.
    EXPECT_FALSE(refused);
    EXPECT_TRUE(configurationWrites().empty());
    // The absence of configuration writes is not enough; a request sent ahead of the delete would
    // already have altered a drive in use.
    EXPECT_TRUE(requestLog("call = 'bmic' AND opcode = 48").empty()) << "no label was touched";
}

TEST_F(SimConfigurationRemoval, DeletingAnArrayDeletesItsLogicalDrivesFromTheBackAndDropsIt) {
    const Core::OperationReturn result = perform(keyed("AC:KDXC00001,A:1"), kDeleteArray);
    ASSERT_TRUE(result) << statusOf(result);
    // Back to front, 2 before 1, which keeps to the rule that only the last drive of an array may
    // go.
    EXPECT_EQ(configurationWrites(), (std::vector<unsigned int>{2, 1}));
    rescan();
    EXPECT_EQ(keysOfType(kLogicalDrive), std::vector<std::string>{"AC:KDXC00001,LD:0"});
    EXPECT_EQ(keysOfType(kArray), std::vector<std::string>{"AC:KDXC00001,A:0"});
}

TEST_F(SimConfigurationRemoval, AFailedDeleteKeepsTheArrayAndReportsTheControllersStatus) {
    // The fault is limited to unit 1. As drive 2 is deleted first, its write passes and the
    // array's removal fails halfway.
    ASSERT_EQ(simulatorTool("fault bmic 0x51 1 status=1 unit=1"), 0);
    const Core::OperationReturn result = perform(keyed("AC:KDXC00001,A:1"), kDeleteArray);
    EXPECT_FALSE(result);
    EXPECT_NE(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    rescan();
    // The drive behind was deleted first and stays deleted; the array holds the other.
    EXPECT_EQ(keysOfType(kLogicalDrive), (std::vector<std::string>{"AC:KDXC00001,LD:0", "AC:KDXC00001,LD:1"}));
    // Array 1 has to survive because drive 1 still lives on it.
    EXPECT_EQ(keysOfType(kArray), (std::vector<std::string>{"AC:KDXC00001,A:0", "AC:KDXC00001,A:1"}));
}

TEST_F(SimConfigurationRemoval, ClearingTheConfigurationLeavesTheControllerEmpty) {
    ASSERT_EQ(offer(controller, kClear), "offered");
    const Core::OperationReturn result = perform(controller, kClear);
    ASSERT_TRUE(result) << statusOf(result);
    // Logical drives go from the highest data offset down; drive 0 holds offset 0 of its own
    // array, so it comes last.
    const std::vector<unsigned int> writes = configurationWrites();
    // Fatal, because back() and the range of two below need the entries to exist.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes.back(), 0u);
    // With three writes the full order is 2, 1, 0.
    EXPECT_EQ(std::vector<unsigned int>(writes.begin(), writes.begin() + 2), (std::vector<unsigned int>{2, 1}));
    rescan();
    EXPECT_TRUE(keysOfType(kLogicalDrive).empty());
    EXPECT_TRUE(keysOfType(kArray).empty());
    // An empty controller refuses another clear with a reason of its own, yet accepts a new array
    // at once.
    EXPECT_EQ(offer(controller, kClear), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED");
    EXPECT_EQ(offer(controller, kCreateArray), "offered");
}

TEST_F(SimConfigurationRemoval, AnArrayMadeInTheTreeLastsUntilItIsDeleted) {
    const DevicePtr first = keyed("AC:KDXC00001,PD:8");
    const DevicePtr second = keyed("AC:KDXC00001,PD:9");
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    const Core::OperationReturn made =
        perform(controller, kCreateArray,
                {{"ATTR_NAME_UNIQUE_ID", HandBuiltTree::text(first->getValueFor("ATTR_NAME_UNIQUE_ID"))},
                 {"ATTR_NAME_UNIQUE_ID", HandBuiltTree::text(second->getValueFor("ATTR_NAME_UNIQUE_ID"))}});
    ASSERT_TRUE(made) << statusOf(made);
    // Arrays 0 and 1 exist, so the new one gets the next number, 2.
    EXPECT_EQ(HandBuiltTree::text(made.getValueFor("ATTR_NAME_ARRAY_NUMBER")), "2");
    // Opcode 81 is 0x51, the configuration write. The array exists only on the program's side
    // until a logical drive is created on it.
    EXPECT_TRUE(requestLog("call = 'bmic' AND opcode = 81").empty()) << "the controller is not told";

    rescan();
    // The rescan must carry the array over, since the controller has no record from which it could
    // be found again.
    EXPECT_EQ(keysOfType(kArray),
              (std::vector<std::string>{"AC:KDXC00001,A:0", "AC:KDXC00001,A:1", "AC:KDXC00001,A:2"}));
    const DevicePtr array = keyed("AC:KDXC00001,A:2");
    ASSERT_NE(array.get(), nullptr);
    // Its drives count as data drives already, although no logical drive uses them.
    EXPECT_EQ(HandBuiltTree::text(keyed("AC:KDXC00001,PD:8")->getValueFor("ATTR_NAME_DRIVE_TYPE")),
              "ATTR_VALUE_DRIVE_TYPE_DATA");

    const Core::OperationReturn dropped = perform(array, kDeleteArray);
    ASSERT_TRUE(dropped) << statusOf(dropped);
    // With no logical drive on the array there is nothing to delete on the controller, so dropping
    // it sends no write either.
    EXPECT_TRUE(configurationWrites().empty());
    rescan();
    EXPECT_EQ(keysOfType(kArray), (std::vector<std::string>{"AC:KDXC00001,A:0", "AC:KDXC00001,A:1"}));
    // Dropping the array has to free its drives, or they could not be used for another one.
    EXPECT_EQ(HandBuiltTree::text(keyed("AC:KDXC00001,PD:8")->getValueFor("ATTR_NAME_DRIVE_TYPE")),
              "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED");
}

TEST_F(SimConfigurationRemoval, ADriveIdThatNamesNothingMakesNoArray) {
    const DevicePtr drive = keyed("AC:KDXC00001,PD:8");
    const Core::OperationReturn refused =
        perform(controller, kCreateArray,
                {{"ATTR_NAME_UNIQUE_ID", HandBuiltTree::text(drive->getValueFor("ATTR_NAME_UNIQUE_ID"))},
                 {"ATTR_NAME_UNIQUE_ID", "no such drive"}});
    // One unknown id rejects the whole request, even though the other names a real drive; no array
    // is made from the valid part.
    EXPECT_EQ(statusOf(refused), "ATTR_VALUE_STATUS_ARGUMENT_INVALID");
    // The result names the offending argument, so the caller can tell which input to correct.
    EXPECT_EQ(HandBuiltTree::text(refused.getValueFor("ATTR_NAME_ARGUMENT_NAME")), "ATTR_NAME_UNIQUE_ID");
    rescan();
    EXPECT_EQ(keysOfType(kArray), (std::vector<std::string>{"AC:KDXC00001,A:0", "AC:KDXC00001,A:1"}));
}

}  // namespace sim_configuration_removal_test

namespace sim_configuration_removal_test {

const char* const kManageSpares = "OPERATION_WRITE_MANAGE_SPARE_DRIVE";

// Turns the spare bit set into text for easy comparison: bits 6 and 7 give "6 7", and no spares
// give an empty string. The separator is added only once the line has content, so there is no
// leading blank.
std::string sparesOf(const Schema::Array& array) {
    std::string line;
    for (unsigned int n = 0; n < array.spareDriveList().size(); ++n)
        if (array.spareDriveList().test(n)) line += (line.empty() ? "" : " ") + std::to_string(n);
    return line;
}

TEST_F(SimConfigurationRemoval, NewSparesAreWrittenIntoEveryFaultTolerantLogicalDriveOfTheArray) {
    const DevicePtr array = keyed("AC:KDXC00001,A:1");
    // Must precede the cast below, which dereferences the pointer; a reference cast throws if the
    // device is not an array.
    ASSERT_NE(array.get(), nullptr);
    EXPECT_EQ(sparesOf(dynamic_cast<const Schema::Array&>(*array)), "6");
    ASSERT_EQ(offer(array, kManageSpares), "offered");
    const DevicePtr unassigned = keyed("AC:KDXC00001,PD:7");
    ASSERT_NE(unassigned.get(), nullptr);
    const Core::OperationReturn result =
        perform(array, kManageSpares,
                {{"ATTR_NAME_UNIQUE_ID", HandBuiltTree::text(unassigned->getValueFor("ATTR_NAME_UNIQUE_ID"))}});
    ASSERT_TRUE(result) << statusOf(result);
    // Both logical drives hold the spare set in their own records, so each is rewritten. The order
    // is ascending here, unlike that of deletes.
    EXPECT_EQ(configurationWrites(), (std::vector<unsigned int>{1, 2})) << "the RAID 5 and the RAID 1+0 drive";
    rescan();
    // The given drives replace the old set and are not added to it: passing 7 turns "6" into "7",
    // not "6 7", and drive 6 becomes unassigned.
    EXPECT_EQ(sparesOf(dynamic_cast<const Schema::Array&>(*keyed("AC:KDXC00001,A:1"))), "7");
    EXPECT_EQ(HandBuiltTree::text(keyed("AC:KDXC00001,PD:6")->getValueFor("ATTR_NAME_DRIVE_TYPE")),
              "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED");
}

TEST_F(SimConfigurationRemoval, AnEmptySpareSetRemovesTheSparesAndAnUnknownDriveChangesNothing) {
    const DevicePtr array = keyed("AC:KDXC00001,A:1");
    ASSERT_NE(array.get(), nullptr);
    // Tried first, while no configuration has been written, so that the empty write list below
    // proves the bad id stopped the operation early.
    const Core::OperationReturn unknown = perform(array, kManageSpares, {{"ATTR_NAME_UNIQUE_ID", "no such drive"}});
    EXPECT_EQ(statusOf(unknown), "ATTR_VALUE_STATUS_ARGUMENT_INVALID");
    EXPECT_TRUE(configurationWrites().empty());
    // Passing no ids at all is a valid request for an empty set, not a missing argument.
    const Core::OperationReturn emptied = perform(array, kManageSpares);
    ASSERT_TRUE(emptied) << statusOf(emptied);
    rescan();
    EXPECT_EQ(sparesOf(dynamic_cast<const Schema::Array&>(*keyed("AC:KDXC00001,A:1"))), "");
}

}  // namespace sim_configuration_removal_test
