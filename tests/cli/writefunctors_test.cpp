// The create and delete functors and their base on a hand-built controller whose configuration
// operations are registered by the test: what each performs, with which arguments, what it
// reports, and which array it deletes again.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands/createop.h"
#include "cli/commands/deleteop.h"
#include "core/devicefinder.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/storagesystem.h"
#include "tests/cli/scriptedwrites.h"
#include "tests/cli/shelltree.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::below;
using kdxtest::option;
using kdxtest::PerformedWrite;
using kdxtest::performedWrites;
using kdxtest::ScriptedWrite;
using kdxtest::set;

const char kCreateLd[] = "OPERATION_WRITE_CREATE_LOGICAL_DRIVE";

std::string text(const Common::string& value) { return std::string(value.c_str(), value.size()); }

// RAID 0 or 5 (default), the accelerator enabled (default) or disabled, the size 10 MB to
// 1000 MB below either level.
CapabilityPtr logicalDriveTree() {
    // Sizes are counted in blocks, 2048 to the megabyte: 20480 is 10 MB and 2048000 is 1000 MB.
    // The size class hangs below each RAID option and not below the root, so a size range belongs
    // to a level. RAID 6 is left out, which the refusal tests depend on.
    const CapabilityPtr root = kdxtest::capabilityRoot();
    const CapabilityPtr raid = below(root, kdxtest::listClass(ATTR_NAME_RAID));
    below(option(raid, ATTR_VALUE_RAID_0), kdxtest::sizeClass("20480", "2048000"));
    below(option(raid, ATTR_VALUE_RAID_5, true), kdxtest::sizeClass("20480", "2048000"));
    const CapabilityPtr accelerator = below(root, kdxtest::listClass(ATTR_NAME_ARRAY_ACCELERATOR));
    option(accelerator, ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, true);
    option(accelerator, ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED);
    return root;
}

// The association pass of a re-enumeration: links an array to the data drives the controller
// reports for it.
class DataDrivesOfArray : public Core::DeviceOperation {
public:
    DataDrivesOfArray(const DevicePtr& array, const std::vector<DevicePtr>& drives)
        : Core::DeviceOperation(TYPE_MODIFIER_ALL), m_array(array), m_drives(drives) {}
    Core::OperationReturn visit(Core::Device& device) override {
        // Devices other than the array asked for are left alone. A pointer that is still null
        // matches no device, and an empty list adds no association, so the operation does nothing
        // before createArray has filled its inputs.
        if (device.getDevicePtr() != m_array || m_drives.empty()) return Core::OperationReturn();
        Common::shared_ptr<Core::DeviceAssociation> members(new Core::DeviceAssociation(ASSOCIATION_DATA_DRIVE));
        for (const DevicePtr& drive : m_drives) members->receive(drive);
        device.receive(members);
        return Core::OperationReturn();
    }

protected:
    Common::string nameImpl() const override { return "OPERATION_ASSOCIATE_DATA_DRIVES_OF_ARRAY"; }
    EnOperationType eTypeImpl() const override { return TYPE_ASSOCIATION; }

private:
    // References, not copies: the operation is registered in SetUp, while createArray replaces the
    // array and refills the list later, and each visit has to read the fixture's present values.
    // What is passed to the constructor must therefore outlive the operation; a temporary would
    // dangle.
    const DevicePtr& m_array;
    const std::vector<DevicePtr>& m_drives;
};

std::vector<std::string> operationsPerformed() {
    // Order is kept, so a comparison with this list also proves which operation came first and
    // that no further one was recorded.
    std::vector<std::string> names;
    for (const PerformedWrite& write : performedWrites()) names.push_back(write.operation + " on " + write.device);
    return names;
}

// Fixture with a scripted controller: its operations change the tree and report the statuses held
// in the members below. A test sets those members first, then applies a functor, then compares the
// recorded operations and the printed text.
class WriteFunctors : public ::testing::Test {
protected:
    void SetUp() override {
        performedWrites().clear();
        for (const DevicePtr& drive : {m_tree.dataA, m_tree.dataB, m_tree.spare, m_tree.unassigned}) {
            set(drive, ATTR_NAME_INTERFACE, ATTR_VALUE_INTERFACE_SAS);
            set(drive, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
        }
        // The number ends up in the unique id and the bay in the typed name: this drive is PD:5
        // and 1I:1:5. The two can differ, as with the tree's own unassigned drive, which is PD:3
        // and 1I:1:4.
        m_sas = drive(5, "5", ATTR_VALUE_INTERFACE_SAS);
        m_sata = drive(6, "6", ATTR_VALUE_INTERFACE_SATA);
        m_failed = drive(7, "7", ATTR_VALUE_INTERFACE_SAS);
        set(m_failed, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_FAILED);
        // An array of its own drive without any logical drive yet.
        m_bare = HandBuiltTree::adopt(m_tree.controller, HandBuiltTree::array(2));
        set(m_bare, ATTR_NAME_ARRAY_LABEL, "C");
        m_bareDrive = drive(8, "8", ATTR_VALUE_INTERFACE_SAS);
        set(m_bareDrive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_DATA);
        // The link is made from both ends, drive to array and array to drive; TearDown removes
        // both.
        kdxtest::associate(m_bareDrive, ASSOCIATION_DATA_DRIVE, {m_bare});
        kdxtest::associate(m_bare, ASSOCIATION_DATA_DRIVE, {m_bareDrive});
        kdxtest::associate(m_tree.arrayA, ASSOCIATION_DATA_DRIVE, {m_tree.dataA});

        // The callback captures the fixture and reads its members when a functor runs, so a test
        // can still change the outcome after SetUp. Unlike the logical-drive operation below, this
        // one is given no capability tree.
        m_controllerWrites.add(new ScriptedWrite(
            OPERATION_WRITE_CREATE_ARRAY, CapabilityPtr(),
            [this](Core::Device& device, const PerformedWrite& write) { return createArray(device, write); }));
        m_arrayWrites.add(
            new ScriptedWrite(kCreateLd, logicalDriveTree(), [this](Core::Device&, const PerformedWrite&) {
                Core::OperationReturn result(m_ldStatus);
                // The drive number is reported on success, and also on a failure that came after
                // the drive was made; in the tests that number is all that sets the two failures
                // apart. The std::string makes this a comparison of text rather than of pointers.
                // No logical drive is added to the tree here.
                if (m_ldStatus == std::string(ATTR_VALUE_STATUS_SUCCESS) || m_ldMadeBeforeFailure)
                    result.Receive(Core::Attribute(ATTR_NAME_DRIVE_NUMBER, m_newDriveNumber.c_str()));
                return result;
            }));
        m_arrayWrites.add(new ScriptedWrite(OPERATION_WRITE_DELETE_ARRAY));
        // Both operations are bound to members that are still empty at this point. The first links
        // array D to its drives, the second links the first of those drives to another array as
        // well.
        m_arrayWrites.add(new DataDrivesOfArray(m_created, m_createdMembers));
        m_arrayWrites.add(new DataDrivesOfArray(m_alsoHeldBy, m_heldElsewhere));
        // Array D is not in this list because it does not exist yet; createArray offers the
        // operations to it when it is made.
        for (const DevicePtr& device : {m_tree.controller, m_tree.arrayA, m_tree.arrayB, m_bare})
            kdxtest::offerWrites(device);
    }
    void TearDown() override {
        std::vector<DevicePtr> associated = {m_bare, m_bareDrive, m_created};
        associated.insert(associated.end(), m_createdMembers.begin(), m_createdMembers.end());
        // Clearing an association changes the range, so the loop takes the first one again each
        // time until none is left, instead of stepping an iterator through it. The null check is
        // for m_created, which stays empty in tests that make no array.
        for (const DevicePtr& device : associated)
            while (device.get() && device->beginAssociation() != device->endAssociation())
                device->clear(*device->beginAssociation());
        performedWrites().clear();
    }

    DevicePtr drive(unsigned short number, const char* bay, const char* interfaceType) {
        const DevicePtr added = m_tree.addDrive(number, bay, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
        set(added, ATTR_NAME_INTERFACE, interfaceType);
        set(added, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
        return added;
    }

    // The controller gains array D (number 3) of the drives named, as the controller reports it.
    Core::OperationReturn createArray(Core::Device& device, const PerformedWrite& write) {
        if (m_arrayStatus != ATTR_VALUE_STATUS_SUCCESS) return Core::OperationReturn(m_arrayStatus);
        // Each create makes array D anew: the one an earlier create of the test made is gone.
        if (m_created.get()) device.clear(m_created);
        // Emptied in place, because the registered association operation holds a reference to this
        // very vector.
        m_createdMembers.clear();
        m_created = HandBuiltTree::adopt(device.getDevicePtr(), HandBuiltTree::array(3));
        set(m_created, ATTR_NAME_ARRAY_LABEL, "D");
        // Arguments are recorded as "=name=value". Cutting this prefix from
        // "=ATTR_NAME_UNIQUE_ID=AC:AC:KDXC00001,PD:3" leaves AC:AC:KDXC00001,PD:3, the id the
        // finder looks for.
        const std::string named = std::string("=") + ATTR_NAME_UNIQUE_ID + "=";
        for (const std::string& argument : write.arguments) {
            if (argument.compare(0, named.size(), named) != 0) continue;
            // The search starts at the tree's own controller, even when the operation runs on a
            // box. A drive outside that controller is not found and is skipped below, so the array
            // then gets no such member.
            Core::DeviceFinder finder(m_tree.controller);
            finder.Add(Core::Attribute(ATTR_NAME_UNIQUE_ID, argument.substr(named.size()).c_str()));
            const DevicePtr member = finder.find(Core::DeviceFinder::DOWN);
            if (!member.get()) continue;
            set(member, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_DATA);
            m_createdMembers.push_back(member);
        }
        if (m_extraMember.get()) m_createdMembers.push_back(m_extraMember);
        m_heldElsewhere.clear();
        // front() needs at least one member: a test that sets m_alsoHeldBy must name a drive that
        // the finder can reach.
        if (m_alsoHeldBy.get()) m_heldElsewhere.push_back(m_createdMembers.front());
        if (m_createdWithDrive)
            HandBuiltTree::adopt(m_created, DevicePtr(new Schema::LogicalDrive(7, nullptr, false, "")));
        // Without this the new array would offer neither the logical-drive operation nor its own
        // deletion, and the tests that expect either on array D could not pass.
        kdxtest::offerWrites(m_created);
        Core::OperationReturn result;
        // Has to agree with the number given to HandBuiltTree::array above, because the result
        // names the new array by nothing else.
        result.Receive(Core::Attribute(ATTR_NAME_ARRAY_NUMBER, "3"));
        EXPECT_FALSE(write.arguments.empty());
        return result;
    }

    // Exposes only the values the tests vary; the rest stay "default". The functor gets the
    // address of m_out, so the fixture must outlive it.
    CCreateOp create(const std::string& drives, const std::string& raid = "default", const std::string& driveType = "",
                     const std::string& size = "default") {
        return CCreateOp(raid, "default", "default", "default", size, "default", drives, "", driveType, &m_out);
    }

    // A create on drive 1I:1:4 whose new array the controller does not report as one of that
    // drive alone: the array stays the tree's, no logical drive goes onto it, and the error reports
    // the drive and names nothing as done.
    void expectNoLogicalDriveOnTheNewArray() {
        kdxtest::StandardStreams streams;
        create("1I:1:4")(m_tree.controller);
        // A single entry proves two things: no logical drive was tried, and the array was not
        // deleted either, although this command made it.
        EXPECT_EQ(operationsPerformed(), std::vector<std::string>{"OPERATION_WRITE_CREATE_ARRAY on " + controllerId()});
        // The new array is the tree's alone until its first logical drive: nothing was written, so
        // nothing is named as done.
        EXPECT_EQ(streams.output(), kdxtest::errorReport("One or more drives specified are currently in a state that "
                                                         "is preventing the operation from completing. Use the "
                                                         "\"show\" command to check the status of the drives you "
                                                         "are attempting to use."));
        EXPECT_EQ(CError::errorCode(), 1);
    }

    std::string arrayD() const { return "AC:AC:KDXC00001,A:3"; }
    std::string controllerId() const { return text(m_tree.controller->getValueFor(ATTR_NAME_UNIQUE_ID)); }

    kdxtest::OfferedWrites<Schema::ArrayController> m_controllerWrites{true};
    kdxtest::OfferedWrites<Schema::Array> m_arrayWrites{true};
    kdxtest::ShellTree m_tree;
    std::ostringstream m_out;
    DevicePtr m_sas, m_sata, m_failed, m_bare, m_bareDrive, m_created;
    std::vector<DevicePtr> m_createdMembers;
    // A drive the controller puts into the new array although the command did not name it.
    DevicePtr m_extraMember;
    // An array the controller reports holding the first named drive as well.
    DevicePtr m_alsoHeldBy;
    std::vector<DevicePtr> m_heldElsewhere;
    // The array the controller reports under the new number already holds a logical drive.
    bool m_createdWithDrive = false;
    const char* m_arrayStatus = ATTR_VALUE_STATUS_SUCCESS;
    const char* m_ldStatus = ATTR_VALUE_STATUS_SUCCESS;
    // A failed logical-drive operation that had made the drive before it stopped.
    bool m_ldMadeBeforeFailure = false;
    // One less than the number a user sees: drive number 5 is reported as logicaldrive 6.
    std::string m_newDriveNumber = "5";
};

TEST_F(WriteFunctors, ANewArrayIsBuiltFromTheNamedDrivesAndGetsTheLogicalDrive) {
    kdxtest::StandardStreams streams;
    create("1I:1:4,1I:1:5", "5", "", "100")(m_tree.controller);
    EXPECT_EQ(streams.output(), "");
    ASSERT_EQ(operationsPerformed(), (std::vector<std::string>{"OPERATION_WRITE_CREATE_ARRAY on " + controllerId(),
                                                               std::string(kCreateLd) + " on " + arrayD()}));
    EXPECT_EQ(performedWrites()[0].arguments, (std::vector<std::string>{"=ATTR_NAME_UNIQUE_ID=AC:AC:KDXC00001,PD:3",
                                                                        "=ATTR_NAME_UNIQUE_ID=AC:AC:KDXC00001,PD:5"}));
    // At 2048 blocks to the megabyte, 100 MB is 204800 blocks; the value passed is 2047 more, one
    // block short of 101 MB.
    EXPECT_EQ(performedWrites()[1].arguments,
              (std::vector<std::string>{"=ATTR_NAME_ARRAY_ACCELERATOR=ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED",
                                        "=ATTR_NAME_RAID=ATTR_VALUE_RAID_5", "=ATTR_NAME_USEABLE_BLOCKS=206847"}))
        << "100 MB as blocks; the values left to the operation are not set";
    EXPECT_EQ(m_out.str(), "");
}

TEST_F(WriteFunctors, ALogicalDriveRefusedOnAnArrayThisCommandBuiltDeletesThatArray) {
    kdxtest::StandardStreams streams;
    // RAID 6 is not in the option tree, so the refusal comes before any logical-drive operation is
    // performed. By then array D exists, and since this command made it, it is deleted: the record
    // shows the create and the delete with nothing between.
    create("1I:1:4,1I:1:5", "6")(m_tree.controller);
    EXPECT_EQ(operationsPerformed(), (std::vector<std::string>{"OPERATION_WRITE_CREATE_ARRAY on " + controllerId(),
                                                               "OPERATION_WRITE_DELETE_ARRAY on " + arrayD()}));
    EXPECT_EQ(streams.output(),
              "\nError: \"raid=6\" is not a valid option for array D\n"
              "\nAvailable options are:\n   raid 0\n   raid 5 (default value)\n\n");
}

TEST_F(WriteFunctors, ALogicalDriveRefusedOnAnExistingArrayNeverDeletesIt) {
    kdxtest::StandardStreams streams;
    // The drives name array C, which holds no logical drive: the query answers, nothing goes.
    create("1I:1:8", "?")(m_tree.controller);
    EXPECT_EQ(operationsPerformed(), std::vector<std::string>{});
    EXPECT_EQ(streams.output(), "\nAvailable options are:\n   raid 0\n   raid 5 (default value)\n\n");
    // A query counts as answered and not as failed, so the error code stays 0 although "?" is no
    // RAID level either.
    EXPECT_EQ(CError::errorCode(), 0);
    create("1I:1:8", "6")(m_tree.controller);
    EXPECT_EQ(operationsPerformed(), std::vector<std::string>{});
    // Here the array is the target itself and no drives are named. What protects it is that the
    // command did not make it, not the way it was reached.
    create("", "6")(m_bare);
    EXPECT_EQ(operationsPerformed(), std::vector<std::string>{}) << "nor an array the command is applied to";
}

TEST_F(WriteFunctors, AFailedLogicalDriveOnTheNewArrayIsReportedAndTheArrayDeleted) {
    kdxtest::StandardStreams streams;
    // No drive number comes with this failure, so the new array counts as empty and is deleted.
    m_ldStatus = ATTR_VALUE_STATUS_FAILURE;
    create("1I:1:4")(m_tree.controller);
    EXPECT_EQ(operationsPerformed(), (std::vector<std::string>{"OPERATION_WRITE_CREATE_ARRAY on " + controllerId(),
                                                               std::string(kCreateLd) + " on " + arrayD(),
                                                               "OPERATION_WRITE_DELETE_ARRAY on " + arrayD()}));
    EXPECT_EQ(CError::errorCode(), 1);
}

TEST_F(WriteFunctors, ALogicalDriveMadeBeforeItsOperationFailedKeepsItsArrayAndIsReported) {
    kdxtest::StandardStreams streams;
    m_ldStatus = ATTR_VALUE_STATUS_FAILURE;
    // The one difference in setup from the test before: the failed result carries a drive number.
    // Deleting the array now would take a drive that was made with it, so the array stays and the
    // report names the drive.
    m_ldMadeBeforeFailure = true;
    create("1I:1:4")(m_tree.controller);
    EXPECT_EQ(operationsPerformed(), (std::vector<std::string>{"OPERATION_WRITE_CREATE_ARRAY on " + controllerId(),
                                                               std::string(kCreateLd) + " on " + arrayD()}))
        << "the array holds the drive now: it is not deleted";
    EXPECT_EQ(streams.output(),
              "\nError: This command did not complete properly. Please check your configuration \n"
              "       for possible hardware or configuration problems. Use the \"show\" command \n"
              "       on devices to show additional details about the configuration.\n"
              "       Completed before the failure: logicaldrive 6 was created.\n\n");
    EXPECT_EQ(CError::errorCode(), 1);
}

TEST_F(WriteFunctors, ANewArrayHoldingOtherDrivesThanTheNamedOnesGetsNoLogicalDrive) {
    // The controller answers with an array of one more drive than the command named.
    m_extraMember = m_sas;
    expectNoLogicalDriveOnTheNewArray();
}

// Another writer may have changed the controller between this command's read and its new array:
// the array under the new number may hold a logical drive already, or another array may hold a
// drive named as well. Either way the array is not one of exactly the drives named, alone: no
// logical drive goes onto it.
TEST_F(WriteFunctors, ANewArrayThatAlreadyHoldsALogicalDriveGetsNoOther) {
    // The members of array D still match the drives named, so comparing drives alone would not
    // notice this case; the logical drives on the array have to be looked at too.
    m_createdWithDrive = true;
    expectNoLogicalDriveOnTheNewArray();
}

TEST_F(WriteFunctors, ANewArrayWhoseDriveAnotherArrayHoldsGetsNoLogicalDrive) {
    // The second association operation links 1I:1:4 to array B as well, while array D itself holds
    // exactly the drive named.
    m_alsoHeldBy = m_tree.arrayB;
    expectNoLogicalDriveOnTheNewArray();
}

TEST_F(WriteFunctors, DrivesAreCheckedBeforeAnythingIsPerformed) {
    const std::string differing =
        "The array could not be created because drives of differing types were specified (e.g. you can't mix sas and "
        "sata, etc). Use the \"drivetype\" parameter to specify drive type.";
    // 1I:1:4 is sas and 1I:1:6 is sata, 1I:1:7 has failed, and no drive sits in bay 9. 1I:1:8
    // belongs to array C and 1I:1:1 to array A, which the report names first although it was typed
    // second. In the last two rows the drive type filters the list before types are compared, so
    // they succeed.
    const struct {
        const char* drives;
        const char* driveType;
        std::string output;
    } cases[] = {
        {"1I:1:4,1I:1:6", "", kdxtest::errorReport(differing)},
        {"1I:1:4,1I:1:7", "",
         kdxtest::errorReport("One or more drives specified are currently in a state that is preventing the operation "
                              "from completing. Use the \"show\" command to check the status of the drives you are "
                              "attempting to use.")},
        {"1I:1:4,1I:1:9", "", kdxtest::errorReport("Cannot create array. Cannot add physical drive 1I:1:9")},
        {"1I:1:9*", "",
         kdxtest::errorReport("None of the specified physical drives where detected. Use the \"show\" command on "
                              "devices to show additional details about the configuration.")},
        {"1I:1:8,1I:1:1", "",
         kdxtest::errorReport("Not all specified drives belong to the same array. Both array A "
                              "and array C are being referred to. When targeting an array, make "
                              "sure to target only the drives within the array.")},
        {"1I:1:6", "sata", ""},
        {"1I:1:4,1I:1:6", "sas", ""},
    };
    for (const auto& c : cases) {
        kdxtest::StandardStreams streams;
        // Cleared for each row, so after the loop the record holds the last row alone; the
        // comparison below relies on that row being the sas one. 1I:1:4 is still unassigned by
        // then, as the earlier rows that name it were refused.
        performedWrites().clear();
        create(c.drives, "default", c.driveType)(m_tree.controller);
        EXPECT_EQ(streams.output(), c.output) << c.drives;
        if (!c.output.empty()) {
            EXPECT_EQ(operationsPerformed(), std::vector<std::string>{}) << c.drives;
        }
    }
    // With a drive type the drives of other types are left out of the list already.
    EXPECT_EQ(performedWrites().front().arguments,
              std::vector<std::string>{"=ATTR_NAME_UNIQUE_ID=AC:AC:KDXC00001,PD:3"});
}

TEST_F(WriteFunctors, ADriveTypeQueryListsTheTypesPresentAndCreatesNothing) {
    kdxtest::StandardStreams streams;
    // The answer goes to the functor's stream and the refusal further down to the standard
    // streams, so the two are checked apart. Each type is listed once, however many drives have
    // it.
    create("", "default", "?")(m_tree.controller);
    EXPECT_EQ(m_out.str(), "\nAvailable options are:\n   sas\n   sata\n\n");
    EXPECT_EQ(streams.output(), "");
    EXPECT_EQ(operationsPerformed(), std::vector<std::string>{});

    create("", "default", "saslogical")(m_tree.controller);
    EXPECT_EQ(streams.output(), "\nError: \"drivetype=saslogical\" is not a valid option for " +
                                    CMFacade::deviceName(m_tree.controller, 0) +
                                    "\n\nAvailable options are:\n   sas\n   sata\n\n");
    EXPECT_EQ(operationsPerformed(), std::vector<std::string>{});
}

TEST_F(WriteFunctors, WithoutInterfacesADriveTypeQueryHasNoOptionsAndAnyOtherTypePasses) {
    kdxtest::ShellTree bare;
    const DevicePtr free = bare.addDrive(9, "9", ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
    std::ostringstream out;
    kdxtest::StandardStreams streams;
    CCreateOp("default", "default", "default", "default", "default", "default", "", "", "?", &out)(bare.controller);
    EXPECT_EQ(out.str(), "\n   There are no options currently available.\n\n");
    // With no types known, the check has nothing to compare "sas" with and lets it through. The
    // drive then fails the filter by type, so the refusal is about missing drives and not about
    // the type.
    CCreateOp("default", "default", "default", "default", "default", "default", "", "", "sas", &out)(bare.controller);
    EXPECT_EQ(streams.output(), kdxtest::errorReport("The specified controller does not have any unassigned physical "
                                                     "drives on it."))
        << "the type check passed; no unassigned drive has the type";
}

TEST_F(WriteFunctors, ALogicalDriveNumberedBelowAnEarlierArraysWarnsOfRenamedLetters) {
    kdxtest::StandardStreams streams;
    set(m_tree.ldA, ATTR_NAME_DRIVE_NUMBER, "4");
    // Array A now starts at drive 4. A drive numbered 3 on array B sorts before it, hence the
    // warning; number 5 further down sorts after it and leaves the letters alone.
    m_newDriveNumber = "3";
    create("")(m_tree.arrayB);
    EXPECT_EQ(m_out.str(),
              "\nWarning: Creation of this logical drive has caused array letters to become\n         renamed.\n\n");
    m_out.str("");
    m_newDriveNumber = "5";
    create("")(m_tree.arrayB);
    create("")(m_tree.arrayA);
    EXPECT_EQ(m_out.str(), "") << "array A has no array before it";
    EXPECT_EQ(streams.output(), "");
}

// On array C (number 2, after A and B) the search goes down through every earlier array until one
// starts above the new drive, passing over arrays without logical drives and comparing numbers,
// not their texts.
TEST_F(WriteFunctors, TheRenamedLettersSearchLooksAtEveryEarlierArrayByNumber) {
    struct Case {
        const char* ldA;
        const char* ldB;
        bool bHasDrive;
        const char* newDrive;
        bool warns;
    };
    const Case cases[] = {
        {"4", "1", true, "3", true},    // B starts below the new drive, A above it
        {"1", "4", true, "3", true},    // the nearest array already starts above it
        {"1", "2", true, "3", false},   // none does
        {"4", "9", false, "3", true},   // B holds no logical drive and is passed over
        {"10", "1", true, "9", true},   // 10 after 9, although "10" sorts before "9"
        {"9", "1", true, "10", false},  // and 9 before 10
    };
    const std::string warning =
        "\nWarning: Creation of this logical drive has caused array letters to become\n         renamed.\n\n";
    kdxtest::StandardStreams streams;
    for (const Case& c : cases) {
        set(m_tree.ldA, ATTR_NAME_DRIVE_NUMBER, c.ldA);
        set(m_tree.ldB, ATTR_NAME_DRIVE_NUMBER, c.ldB);
        // Taking the drive out of array B makes B an array without logical drives for this row
        // only; it is put back after the check, so the following rows find both arrays filled.
        if (!c.bHasDrive) m_tree.arrayB->clear(m_tree.ldB);
        m_newDriveNumber = c.newDrive;
        m_out.str("");
        // Array C itself stays without a logical drive from row to row, since the scripted
        // operation reports a number but adds nothing to the tree.
        create("")(m_bare);
        EXPECT_EQ(m_out.str(), c.warns ? warning : "") << c.ldA << " " << c.ldB << " " << c.newDrive;
        if (!c.bHasDrive) HandBuiltTree::adopt(m_tree.arrayB, m_tree.ldB);
    }
    EXPECT_EQ(streams.output(), "");
}

TEST_F(WriteFunctors, AControllerInABoxMakesItsArrayAtTheBox) {
    kdxtest::OfferedWrites<Schema::StorageSystem> boxWrites(true);
    boxWrites.add(new ScriptedWrite(
        OPERATION_WRITE_CREATE_ARRAY, CapabilityPtr(),
        [this](Core::Device& device, const PerformedWrite& write) { return createArray(device, write); }));
    const DevicePtr box = HandBuiltTree::adopt(m_tree.root, HandBuiltTree::storageSystem("KDXS00009"));
    set(box, ATTR_NAME_BOX_NAME, "Box9");
    const DevicePtr inBox = HandBuiltTree::adopt(box, HandBuiltTree::controller("AC:KDXR00009", true));
    // The drive hangs below the box, beside the controller and not under it. It is given a box and
    // a bay but no port here, and is typed as 1:1.
    const DevicePtr boxDrive = HandBuiltTree::adopt(box, HandBuiltTree::physicalDrive(0));
    set(boxDrive, ATTR_NAME_BOX, "1");
    set(boxDrive, ATTR_NAME_BAY, "1");
    set(boxDrive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
    set(boxDrive, ATTR_NAME_INTERFACE, ATTR_VALUE_INTERFACE_PARALLEL);
    set(boxDrive, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    kdxtest::offerWrites(box);
    kdxtest::StandardStreams streams;
    create("1:1")(inBox);
    // front() on an empty record would be undefined, so the assert stops the test first and prints
    // what the functor reported.
    ASSERT_FALSE(performedWrites().empty()) << streams.output();
    // Just the first entry is checked. createArray does not find this drive below
    // m_tree.controller, so the new array stays without members, and whatever follows is not
    // judged here.
    EXPECT_EQ(performedWrites().front().operation + " on " + performedWrites().front().device,
              "OPERATION_WRITE_CREATE_ARRAY on " + text(box->getValueFor(ATTR_NAME_UNIQUE_ID)));
    EXPECT_EQ(performedWrites().front().arguments,
              std::vector<std::string>{"=ATTR_NAME_UNIQUE_ID=" + text(boxDrive->getValueFor(ATTR_NAME_UNIQUE_ID))});
}

TEST_F(WriteFunctors, CopiesOfAFunctorPrintToTheSameStream) {
    std::vector<DevicePtr> targets = {m_tree.controller, m_tree.controller};
    // std::for_each takes the functor by value, so a functor that owned its stream would print
    // into a copy. Both answers have to arrive in m_out, one for each target.
    std::for_each(targets.begin(), targets.end(), create("", "default", "?"));
    EXPECT_EQ(m_out.str(),
              "\nAvailable options are:\n   sas\n   sata\n\n\nAvailable options are:\n   sas\n   sata\n\n");
}

class DeleteFunctor : public ::testing::Test {
protected:
    void SetUp() override { performedWrites().clear(); }
    void TearDown() override { performedWrites().clear(); }
    kdxtest::ShellTree m_tree;
    std::ostringstream m_out;
};

TEST_F(DeleteFunctor, EachKindGetsItsOwnDeleteAndANamedRefusalWhenItOffersNone) {
    // Only the arrays are offered an operation, and it fails when performed. That sets two kinds
    // of refusal side by side: the general text for an operation that failed, and a text
    // particular to the kind of device where none is offered.
    kdxtest::OfferedWrites<Schema::Array> arrayWrites;
    arrayWrites.add(new ScriptedWrite(
        OPERATION_WRITE_DELETE_ARRAY, CapabilityPtr(),
        [](Core::Device&, const PerformedWrite&) { return Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE); }));
    kdxtest::offerWrites(m_tree.arrayA);
    kdxtest::offerWrites(m_tree.arrayB);
    kdxtest::StandardStreams streams;
    std::vector<DevicePtr> targets = {m_tree.arrayA, m_tree.arrayB, m_tree.ldA, m_tree.unassigned, m_tree.controller};
    std::for_each(targets.begin(), targets.end(), CDeleteOp(&m_out));
    const std::string failed = kdxtest::errorReport(
        "This command did not complete properly. Please check your configuration for possible hardware or "
        "configuration problems. Use the \"show\" command on devices to show additional details about the "
        "configuration.");
    EXPECT_EQ(streams.output(),
              failed + failed +
                  kdxtest::errorReport("Unable to delete logicaldrive 1. Please verify that the logical drive is the "
                                       "last logical drive on the array and no other operations are being performed "
                                       "on it.") +
                  kdxtest::errorReport("Could not delete physicaldrive 1I:1:4") +
                  kdxtest::errorReport("Could not clear configuration. Please check your configuration for possible "
                                       "hardware or configuration problems. Use the \"show\" command on devices to "
                                       "show additional details about the configuration."));
    // The three devices without an operation leave no entry, so no operation was performed on
    // them.
    EXPECT_EQ(operationsPerformed(), (std::vector<std::string>{"OPERATION_WRITE_DELETE_ARRAY on AC:AC:KDXC00001,A:0",
                                                               "OPERATION_WRITE_DELETE_ARRAY on AC:AC:KDXC00001,A:1"}))
        << "a failure on the first array does not stop the second";
    EXPECT_EQ(m_out.str(), "");
}

TEST_F(DeleteFunctor, AControllerInABoxClearsTheBoxsConfiguration) {
    kdxtest::OfferedWrites<Schema::StorageSystem> boxWrites(true);
    boxWrites.add(new ScriptedWrite(OPERATION_WRITE_CLEAR_CONFIGURATION));
    // The controller in the box is offered the operation as well. Otherwise the test could not
    // tell whether the box was chosen or was merely the one device able to do it.
    kdxtest::OfferedWrites<Schema::ArrayController> controllerWrites(true);
    controllerWrites.add(new ScriptedWrite(OPERATION_WRITE_CLEAR_CONFIGURATION));
    const DevicePtr box = HandBuiltTree::adopt(m_tree.root, HandBuiltTree::storageSystem("KDXS00009"));
    const DevicePtr inBox = HandBuiltTree::adopt(box, HandBuiltTree::controller("AC:KDXR00009", true));
    kdxtest::offerWrites(box);
    kdxtest::offerWrites(inBox);
    kdxtest::offerWrites(m_tree.controller);
    kdxtest::StandardStreams streams;
    CDeleteOp remover(&m_out);
    remover(inBox);
    remover(m_tree.controller);
    EXPECT_EQ(
        operationsPerformed(),
        (std::vector<std::string>{
            "OPERATION_WRITE_CLEAR_CONFIGURATION on " + text(box->getValueFor(ATTR_NAME_UNIQUE_ID)),
            "OPERATION_WRITE_CLEAR_CONFIGURATION on " + text(m_tree.controller->getValueFor(ATTR_NAME_UNIQUE_ID))}));
    EXPECT_EQ(streams.output(), "");
}

TEST(PerformOp, AFunctorThatChoosesNothingPerformsAndPrintsNothing) {
    kdxtest::ShellTree tree;
    std::ostringstream out;
    kdxtest::StandardStreams streams;
    // The base class can be applied as it stands: having no operation chosen is a normal case that
    // ends quietly, not a failure that is reported.
    CPerformOp base(&out);
    base(tree.controller);
    EXPECT_EQ(out.str() + streams.output(), "");
}

}  // namespace
