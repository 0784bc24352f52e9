// The configuration operations on hand-built trees and scripted controllers: the RAID level
// choice, the drives offered for a new array and as spares, the spare records written, the
// availability of spares and of a logical drive's deletion, and the restoring of defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/capabilityfinder.h"
#include "core/operationcreator.h"
#include "operations/raid_level_choice.h"
#include "operations/writeclearconfiguration.h"
#include "operations/writecreatearray.h"
#include "operations/writedeletearray.h"
#include "operations/writedeletelogicaldrive.h"
#include "operations/writemanagesparedrive.h"
#include "schema/physicaldrive.h"
#include "schema/storagesystem.h"
#include "tests/operations/array_model_tree.h"

namespace {

using namespace ArrayModelTesting;
namespace CAP = Interface::KELMMod::Capability;
namespace PD = Interface::StorageMod::PhysicalDrive;
using CapabilityPtr = Common::shared_ptr<Core::Capability>;
using Texts = std::vector<std::string>;

// The level depends on the drive count and on what the controller supports. Without RAID 5 and 6,
// three drives give RAID 1E if that is supported and RAID 1 if not, while four give RAID 10. A
// count of 0 does not fall to RAID 0: it gives RAID 6 with that support and RAID 1 without it.
TEST(RaidLevelChoice, ProposesTheMostProtectiveLevelTheDrivesAllow) {
    struct Case {
        unsigned char drives;
        bool raid56;
        unsigned char raid1E;
        const char* level;
    } cases[] = {
        {1, true, 0, "ATTR_VALUE_RAID_0"},  {2, true, 0, "ATTR_VALUE_RAID_1"},   {2, false, 0, "ATTR_VALUE_RAID_1"},
        {3, true, 0, "ATTR_VALUE_RAID_5"},  {3, false, 0, "ATTR_VALUE_RAID_1"},  {3, false, 1, "ATTR_VALUE_RAID_1E"},
        {4, true, 0, "ATTR_VALUE_RAID_6"},  {4, false, 0, "ATTR_VALUE_RAID_10"}, {0, true, 0, "ATTR_VALUE_RAID_6"},
        {0, false, 0, "ATTR_VALUE_RAID_1"}, {9, true, 0, "ATTR_VALUE_RAID_6"},
    };
    // The two unsigned char fields are cast to int in the message because a stream would otherwise
    // print them as characters.
    for (const Case& c : cases)
        EXPECT_EQ(text(Operations::maxRaidLevelForDataDriveCount(c.drives, c.raid56, c.raid1E)), c.level)
            << int(c.drives) << " " << c.raid56 << " " << int(c.raid1E);
}

// The nested levels need two full groups, so RAID 50 takes 2 x 3 = 6 drives and RAID 60 takes 2 x
// 4 = 8. The last two rows expect 1 for a level and a text that have no larger minimum of their
// own.
TEST(RaidLevelChoice, KnowsTheFewestDrivesOfEachLevel) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"ATTR_VALUE_RAID_0", 1},  {"ATTR_VALUE_RAID_1", 2},  {"ATTR_VALUE_RAID_10", 4}, {"ATTR_VALUE_RAID_1E", 3},
        {"ATTR_VALUE_RAID_5", 3},  {"ATTR_VALUE_RAID_50", 6}, {"ATTR_VALUE_RAID_51", 6}, {"ATTR_VALUE_RAID_6", 4},
        {"ATTR_VALUE_RAID_60", 8}, {"ATTR_VALUE_RAID_61", 8}, {"ATTR_VALUE_RAID_4", 1},  {"Any", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Operations::minimumDriveCountForRaidLevel(c.first), c.second) << c.first;
}

// A drive below the unit: its number, role, interface, status and size.
DevicePtr addDrive(ArrayTree& tree, unsigned short number, const char* driveType, const char* interface,
                   const char* status = "ATTR_VALUE_STATUS_OK", unsigned long long blocks = 1000000) {
    // The constructor gets the same DATA role for any drive made here. The role a test asks for is
    // the drive type published below, and that is what the tests vary.
    DevicePtr drive(new Schema::PhysicalDrive(nullptr, number, Schema::PhysicalDrive::DATA));
    tree.unitPtr->receive(drive);
    publish(*drive, PD::ATTR_NAME_DRIVE_TYPE, Common::string(driveType));
    publish(*drive, PD::ATTR_NAME_INTERFACE, Common::string(interface));
    publish(*drive, PD::ATTR_NAME_STATUS, Common::string(status));
    publish(*drive, PD::ATTR_NAME_TOTAL_BLOCKS, blocks);
    publish(*drive, PD::ATTR_NAME_DEVICE_NUMBER, number);
    // The id is "PD" and the drive number, so drive 7 is named PD7 when a test passes it to an
    // operation or looks for it in a tree.
    publish(*drive, "ATTR_NAME_UNIQUE_ID", Common::string(("PD" + std::to_string(number)).c_str()));
    return drive;
}

// Searches from the given node, so passing a subtree limits the match to one branch. The result
// can be null, and callers check it before they dereference it.
CapabilityPtr classNamed(const CapabilityPtr& node, const char* name) {
    Core::CapabilityFinder finder(node);
    finder.Add(Core::Attribute(CAP::ATTR_NAME_ATTRIBUTE_NAME, name));
    return finder.find();
}

// A class's instances as "value", with "*" for the default and "!" for the current one.
Texts valuesOf(const CapabilityPtr& cls) {
    Texts values;
    // A missing class gives an empty list, so a comparison fails with a readable difference
    // instead of crashing on a null pointer.
    if (cls.get() == nullptr) return values;
    // A class names the attribute it offers, and its instances hold their values under that same
    // name. The name read here is therefore the key for the loop below. Instances keep their tree
    // order, which the expected lists rely on.
    const std::string name = text(cls->getValueFor(CAP::ATTR_NAME_ATTRIBUTE_NAME));
    for (Core::Capability::const_iterator it = cls->beginChild(); it != cls->endChild(); ++it)
        values.push_back(
            text((*it)->getValueFor(name.c_str())) +
            (text((*it)->getValueFor(CAP::ATTR_NAME_DEFAULT_VALUE)) == CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE ? "*" : "") +
            (text((*it)->getValueFor(CAP::ATTR_NAME_CURRENT_VALUE)) == CAP::ATTR_VALUE_CURRENT_VALUE_TRUE ? "!" : ""));
    return values;
}

// The limit goes in as a private attribute holding a number, unlike the attributes sent through
// publish(), which are converted to text first.
void maxDrivesPerArray(ArrayTree& tree, unsigned short drives) {
    tree.unitPtr->ReceivePrivateAttribute(
        Core::PrivateAttribute(AC::ATTR_NAME_MAX_DRIVES_PER_ARRAY, Common::Any(static_cast<unsigned short>(drives))));
}

// Six drives differ in one respect or another. Drive 2 is being erased, drive 4 already holds data
// and drive 5 has an unknown interface, so drives 0, 1 and 3 remain, split into a SAS and a SATA
// branch.
TEST(CreateArrayCapabilities, OffersEachInterfacesUnassignedDrivesApartTheFirstAsDefault) {
    ArrayTree tree;
    maxDrivesPerArray(tree, 14);
    addDrive(tree, 0, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS");
    addDrive(tree, 1, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SATA");
    addDrive(tree, 2, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS",
             "ATTR_VALUE_STATUS_ERASE_IN_PROGRESS");
    addDrive(tree, 3, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_FAILED");
    addDrive(tree, 4, "ATTR_VALUE_DRIVE_TYPE_DATA", "ATTR_VALUE_INTERFACE_SAS");
    addDrive(tree, 5, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_UNKNOWN");
    Operations::WriteCreateArray operation;
    const CapabilityPtr interfaces = classNamed(operation.getCapabilityPtr(tree.unitPtr), PD::ATTR_NAME_INTERFACE);
    ASSERT_NE(interfaces.get(), nullptr);
    // SATA comes first and is the default although a SAS drive was added before it, so the order
    // does not follow the order of the drives.
    EXPECT_EQ(valuesOf(interfaces), (Texts{"ATTR_VALUE_INTERFACE_SATA*", "ATTR_VALUE_INTERFACE_SAS"}));
    Core::Capability::const_iterator second = interfaces->beginChild();
    ++second;
    // The drive class is searched from the SAS branch, since both branches have a class of that
    // name and a search from the top could meet the SATA one.
    const CapabilityPtr sas = *second;
    const CapabilityPtr drives = classNamed(sas, "ATTR_NAME_UNIQUE_ID");
    EXPECT_EQ(valuesOf(drives), (Texts{"PD0", "PD3"})) << "an erasing drive is left out, a failed one is offered";
    // The maximum is the controller's limit of 14 and not the number of drives on offer, which is
    // two here.
    EXPECT_EQ(text(drives->getValueFor(CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM)), "14");
    EXPECT_EQ(text(drives->getValueFor(CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM)), "1");
}

TEST(CreateArrayCapabilities, WithoutEligibleDrivesTheTreeIsEmpty) {
    ArrayTree tree;
    addDrive(tree, 0, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS",
             "ATTR_VALUE_STATUS_QUEUED_FOR_ERASE");
    Operations::WriteCreateArray operation;
    const CapabilityPtr root = operation.getCapabilityPtr(tree.unitPtr);
    // The root itself is not null even with nothing to offer; an empty tree is one whose root has
    // no children.
    EXPECT_TRUE(root->beginChild() == root->endChild());
}

// An array of drives 0 to 3 with a RAID 5 and a RAID 0 logical drive, spare 4.
class SpareArray : public ::testing::Test {
protected:
    // Attributes and devices are laid down so that one spare change can be followed to the
    // controller. The array must be stored in tree.array before the logical drives are added,
    // because addLogicalDrive() attaches them to that member.
    void SetUp() override {
        maxDrivesPerArray(tree, 14);
        LogicalDriveMap volumes;
        volumes.set(0, true);
        volumes.set(1, true);
        PhysicalDriveMap none(128u);
        tree.array = DevicePtr(new Schema::Array(0, volumes, drives({0, 1, 2, 3}), none, drives({4}), none, none));
        tree.unitPtr->receive(tree.array);
        // This equals the default size in addDrive(), so a drive made without a size just fits the
        // array and one of 999999 blocks is too small.
        publish(*tree.array, A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, 1000000ull);
        publish(*tree.array, PD::ATTR_NAME_INTERFACE, Common::string("ATTR_VALUE_INTERFACE_SAS"));
        publish(*tree.array, A::ATTR_NAME_HAS_FAULT_TOLERANT_DRIVE,
                Common::string("ATTR_VALUE_HAS_FAULT_TOLERANT_DRIVE_TRUE"));
        publish(*tree.unitPtr, AC::ATTR_NAME_STATUS, Common::string("ATTR_VALUE_STATUS_OK"));
        // Over four data drives with 1000 blocks each, RAID 5 gives up one drive to parity and
        // leaves 3 x 1000 = 3000 blocks. The RAID 0 drive uses all four for 4000 and starts at
        // block 1000, right behind the first.
        tree.addLogicalDrive({0, "ATTR_VALUE_RAID_5", 0, 1000, 3000, 128, 1});
        tree.addLogicalDrive({1, "ATTR_VALUE_RAID_0", 1000, 1000, 4000, 128, 0});
        for (unsigned short n = 0; n < 4; ++n)
            addDrive(tree, n, "ATTR_VALUE_DRIVE_TYPE_DATA", "ATTR_VALUE_INTERFACE_SAS");
        addDrive(tree, 4, "ATTR_VALUE_DRIVE_TYPE_SPARE", "ATTR_VALUE_INTERFACE_SAS");
        // A configuration read is answered with a record whose drive maps are filled with ones, so
        // a later write shows which maps were replaced and which were passed through. Other
        // commands succeed without any data.
        tree.unit().script.answer = [](BMICDevice::BMICRequest& request, size_t) {
            if (request.command == 0x50) senseConfiguration(request);
            return true;
        };
    }

    // Gives the operation one SET entry per id and performs it through the array device, so the
    // choice of visit is tested along with the operation.
    Core::OperationReturn spares(const std::vector<std::string>& ids) {
        Common::shared_ptr<Core::DeviceOperation> operation(new Operations::WriteManageSpareDrive());
        for (const std::string& id : ids)
            operation->SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                                   Core::Attribute("ATTR_NAME_UNIQUE_ID", id.c_str())));
        return tree.array->perform(operation);
    }

    // Picks the requests with one opcode out of the unit's log, in sending order. The result is a
    // copy, so it does not change when more commands are sent.
    std::vector<SentBmicRequest> sent(unsigned char opcode) {
        std::vector<SentBmicRequest> found;
        for (const SentBmicRequest& request : tree.unit().script.sent())
            if (request.command == opcode) found.push_back(request);
        return found;
    }

    // A filter verdict converts to true when the operation is available; otherwise it carries the
    // reason, which is returned as text. The verdict is worked out anew at each call, so a test
    // can change the tree between calls.
    std::string availability() {
        const Core::FilterReturn verdict = Operations::WriteManageSpareDrive().pFilter()->apply(tree.array);
        return verdict ? "available"
                       : text(verdict.getValueFor(
                             Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
    }

    ArrayTree tree;
};

// The array starts with spare 4 and a request for PD7 alone. The RAID 0 logical drive has no use
// for a spare, so it is neither read nor written: one sense and one set go out for the whole
// array.
TEST_F(SpareArray, OnlyTheFaultTolerantLogicalDriveGetsTheNewSpares) {
    addDrive(tree, 7, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS");
    ASSERT_TRUE(spares({"PD7"}));
    const std::vector<SentBmicRequest> senses = sent(0x50), sets = sent(0x51);
    ASSERT_EQ(senses.size(), 1u);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].unit, 0u) << "the RAID 5 logical drive";
    // The spare map starts at byte 114 with one bit per drive number, so drive 7 is 1 << 7 = 0x80.
    // The sensed record had all these bits set, so an exact match proves that the map was rebuilt
    // and not merged with the old one.
    EXPECT_EQ(field(sets[0].bytes, 114, 8), 1ull << 7) << "spare 7 and no other";
    // Bytes 122 to 129 hold the bits for drives 64 to 127, which must be cleared as well.
    EXPECT_EQ(field(sets[0].bytes, 122, 8), 0ull);
    EXPECT_EQ(field(sets[0].bytes, 98, 8), 0xFFFFFFFFFFFFFFFFull) << "the data drives as the controller reported them";
    EXPECT_EQ(field(sets[0].bytes, 52, 4), 0u) << "the 32-drive map cleared";
}

// PD8 exists, so the id is accepted, but a failed drive cannot serve as a spare. Dropping it
// leaves an empty list, which is still written and so takes spare 4 away.
TEST_F(SpareArray, AnEmptySetRemovesEverySpareAndAFailedDriveIsLeftOut) {
    addDrive(tree, 8, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_FAILED");
    ASSERT_TRUE(spares({"PD8"}));
    ASSERT_EQ(sent(0x51).size(), 1u);
    EXPECT_EQ(field(sent(0x51)[0].bytes, 114, 16), 0u);
    EXPECT_EQ(text(tree.unitPtr->getValueFor("ATTR_NAME_STATUS")), "ATTR_VALUE_STATUS_OK");
}

// An unknown id differs from a failed drive: the whole request is refused with the name of the
// argument, before even the configuration read.
TEST_F(SpareArray, AnIdThatNamesNothingSendsNothing) {
    const Core::OperationReturn result = spares({"nothing"});
    EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_STATUS)), OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
    EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)), "ATTR_NAME_UNIQUE_ID");
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

// Spare 4 is both default and current, while spare 5 of another array is a default but not
// current. The unassigned drive 6 is offered without a mark. Drive 7 has the wrong interface and
// drive 8 is one block short of the array's 1000000.
TEST_F(SpareArray, OffersItsOwnSparesOthersSparesAndFittingUnassignedDrives) {
    addDrive(tree, 5, "ATTR_VALUE_DRIVE_TYPE_SPARE", "ATTR_VALUE_INTERFACE_SAS");  // another array's
    addDrive(tree, 6, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS");
    addDrive(tree, 7, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SATA");
    addDrive(tree, 8, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_OK", 999999);
    Operations::WriteManageSpareDrive operation;
    const CapabilityPtr candidates = classNamed(operation.getCapabilityPtr(tree.array), "ATTR_NAME_UNIQUE_ID");
    ASSERT_NE(candidates.get(), nullptr);
    EXPECT_EQ(valuesOf(candidates), (Texts{"PD4*!", "PD5*", "PD6"})) << "other interfaces and smaller drives left out";
    EXPECT_EQ(text(candidates->getValueFor(CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM)), "10")
        << "14 less 4 data drives";
    // A minimum of 0 makes the empty choice valid, which is how the array's spares are removed.
    EXPECT_EQ(text(candidates->getValueFor(CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM)), "0");
}

// The verdict changes as obstacles are added. The fault-tolerance attribute is put back before the
// limit is lowered, so that the second reason can come only from the limit.
TEST_F(SpareArray, IsOfferedOnlyWhileTheArrayCanTakeASpare) {
    EXPECT_EQ(availability(), "available");
    publish(*tree.array, A::ATTR_NAME_HAS_FAULT_TOLERANT_DRIVE,
            Common::string("ATTR_VALUE_HAS_FAULT_TOLERANT_DRIVE_FALSE"));
    EXPECT_EQ(availability(), "ATTR_VALUE_UNAVAILABLE_REASON_NEEDS_FAULT_TOLERANT_LOGICAL_DRIVE");
    publish(*tree.array, A::ATTR_NAME_HAS_FAULT_TOLERANT_DRIVE,
            Common::string("ATTR_VALUE_HAS_FAULT_TOLERANT_DRIVE_TRUE"));
    // The array has four data drives, so a limit of 4 leaves 4 - 4 = 0 places for spares.
    maxDrivesPerArray(tree, 4);
    EXPECT_EQ(availability(), "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_REACHED_MAXIMUM_PHYSICAL_DRIVES");
    // The limit of 4 stays in force, so the answer below shows that the transformation is tested
    // ahead of it.
    publish(*tree.array, A::ATTR_NAME_IS_ARRAY_TRANSFORMING, Common::string("ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE"));
    EXPECT_EQ(availability(), "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING") << "the earlier test decides";
}

TEST_F(SpareArray, IsRefusedWhenNoDriveFitsAndOfferedForTheLastOneThatDoes) {
    // Shrinks the array's own spare so that it no longer fits. The data drives are large enough
    // and on the right interface, but their role rules them out, and drive 7 has the wrong
    // interface.
    for (Core::DeviceIterator it = tree.unitPtr->beginChild(); it != tree.unitPtr->endChild(); ++it)
        if (text((*it)->getValueFor("ATTR_NAME_UNIQUE_ID")) == "PD4")
            publish(**it, PD::ATTR_NAME_TOTAL_BLOCKS, 999999ull);  // its own spare, now too small
    addDrive(tree, 7, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SATA");
    EXPECT_EQ(availability(), "ATTR_VALUE_UNAVAILABLE_REASON_ASSIGNABLE_SPARES_NOT_AVAILABLE");
    // With the default size and a SAS interface this drive meets both conditions, so a single
    // candidate is enough to make the operation available.
    addDrive(tree, 8, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS");
    EXPECT_EQ(availability(), "available");
}

// Spares are otherwise written into the configuration of a logical drive. With no logical drive
// there is no record to write, so the operation succeeds without sending a command and only the
// array's own spare map changes.
TEST(SpareArrayInTheTree, AnArrayWithoutLogicalDrivesKeepsItsSparesItself) {
    ArrayTree tree;
    tree.addArray(drives({0, 1}), drives({}), 1000000, 2048);
    addDrive(tree, 2, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS");
    Common::shared_ptr<Core::DeviceOperation> operation(new Operations::WriteManageSpareDrive());
    operation->SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                           Core::Attribute("ATTR_NAME_UNIQUE_ID", "PD2")));
    ASSERT_TRUE(tree.array->perform(operation));
    EXPECT_TRUE(tree.unit().script.sent().empty());
    EXPECT_TRUE(dynamic_cast<const Schema::Array&>(*tree.array).spareDriveList().test(2));
}

// The last case offers its settings in the reverse of the expected order, so the log can be right
// only if ResetDefaults imposes its own: drive write cache, SSP state, controller parameters,
// advanced parameters. Settings that the unit does not offer are skipped without an error. When
// the write cache fails, the SSP state and the advanced parameters are not tried, and the failure
// is returned.
TEST(ResetDefaults, PerformsTheOfferedSettingsInOrderUntilOneFails) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> offered;
        std::vector<std::string> performed;
        const char* status;
    } cases[] = {
        {"none offered", {}, {}, OR::ATTR_VALUE_STATUS_SUCCESS},
        {"only the controller parameters",
         {{"OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS", OR::ATTR_VALUE_STATUS_SUCCESS}},
         {"OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS"},
         OR::ATTR_VALUE_STATUS_SUCCESS},
        {"the drive write cache fails",
         {{"OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS", OR::ATTR_VALUE_STATUS_SUCCESS},
          {"OPERATION_WRITE_MANAGE_SSP_STATE", OR::ATTR_VALUE_STATUS_SUCCESS},
          {"OPERATION_WRITE_SET_DRIVE_WRITE_CACHE", OR::ATTR_VALUE_STATUS_FAILURE}},
         {"OPERATION_WRITE_SET_DRIVE_WRITE_CACHE ATTR_NAME_DRIVE_WRITE_CACHE=ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED"},
         OR::ATTR_VALUE_STATUS_FAILURE},
        {"all but the submode",
         {{"OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS", OR::ATTR_VALUE_STATUS_SUCCESS},
          {"OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS", OR::ATTR_VALUE_STATUS_SUCCESS},
          {"OPERATION_WRITE_MANAGE_SSP_STATE", OR::ATTR_VALUE_STATUS_SUCCESS},
          {"OPERATION_WRITE_SET_DRIVE_WRITE_CACHE", OR::ATTR_VALUE_STATUS_SUCCESS}},
         {"OPERATION_WRITE_SET_DRIVE_WRITE_CACHE ATTR_NAME_DRIVE_WRITE_CACHE=ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED",
          "OPERATION_WRITE_MANAGE_SSP_STATE ATTR_NAME_SSP_STATE=ATTR_VALUE_SSP_STATE_DISABLED",
          "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS", "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS"},
         OR::ATTR_VALUE_STATUS_SUCCESS},
    };
    for (const Case& c : cases) {
        ArrayTree tree;
        // The recorded settings keep a reference to this log, so it has to be alive whenever one
        // of them is performed.
        std::vector<std::string> log;
        for (const auto& setting : c.offered)
            tree.unit().offer(
                Common::shared_ptr<Core::DeviceOperation>(new RecordedSetting(setting.first, setting.second, log)));
        const Core::OperationReturn result = Operations::WriteDeleteLogicalDrive::ResetDefaults(tree.unitPtr);
        EXPECT_EQ(log, c.performed) << c.what;
        EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_STATUS)), c.status) << c.what;
    }
}

// The drive number is judged before the use by the host: a drive that is not the last gets the
// same reason whether it is in use or not. An unpublished use counts as in use, and an array that
// names no last drive lets none be deleted, so missing information leads to a refusal.
TEST(DeleteLogicalDriveFilter, OnlyTheArraysLastLogicalDriveThatNoHostUses) {
    struct Case {
        const char* what;
        const char* number;
        const char* lastOfArray;
        const char* inUse;  // null: not published
        const char* verdict;
    } cases[] = {
        {"the last, unused", "2", "2", "ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE", "available"},
        {"another, unused", "1", "2", "ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE",
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_LOGICAL_DRIVE_IN_ARRAY"},
        {"another, in use", "1", "2", "ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE",
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_LOGICAL_DRIVE_IN_ARRAY"},
        {"the last, in use", "2", "2", "ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE",
         "ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS"},
        {"the last, use unknown", "2", "2", nullptr, "ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS"},
        {"an array naming no last", "2", nullptr, "ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE",
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_LOGICAL_DRIVE_IN_ARRAY"},
    };
    for (const Case& c : cases) {
        ArrayTree tree;
        tree.addArray(drives({0, 1}), drives({}), 1000000, 2048);
        const DevicePtr volume = tree.addLogicalDrive({2, "ATTR_VALUE_RAID_1", 0, 1000, 1000, 128, 1});
        // The filter compares this published number with the one the array names. The row can
        // therefore say "1" although the logical drive was built as number 2.
        publish(*volume, LD::ATTR_NAME_DRIVE_NUMBER, Common::string(c.number));
        if (c.lastOfArray)
            publish(*tree.array, A::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, Common::string(c.lastOfArray));
        // Cleared first so that the row with unknown use really has no value, whatever the logical
        // drive was built with.
        volume->Clear(LD::ATTR_NAME_DRIVE_IN_USE_BY_OS);
        if (c.inUse) publish(*volume, LD::ATTR_NAME_DRIVE_IN_USE_BY_OS, Common::string(c.inUse));
        const Core::FilterReturn verdict = Operations::WriteDeleteLogicalDrive().pFilter()->apply(volume);
        const std::string seen =
            verdict ? "available"
                    : text(verdict.getValueFor(
                          Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
        EXPECT_EQ(seen, c.verdict) << c.what;
    }
}

}  // namespace

namespace {

// Checks what a creator promises about its product: name, type and modifier, and that a device of
// the wrong kind refuses it. Creating an array is aimed at controllers and storage systems, so
// performing it on an array is answered as not reachable.
TEST(ConfigurationOperationFrame, ACreatorMakesAWriteOperationOfItsNameThatVisitsOnlyItsKinds) {
    DeviceOperationCreator<Operations::WriteCreateArray> creator;
    const Common::shared_ptr<Core::DeviceOperation> operation = creator.createOperationPtr();
    EXPECT_EQ(text(operation->name()), "OPERATION_WRITE_CREATE_ARRAY");
    EXPECT_EQ(operation->eType(), Core::DeviceOperation::TYPE_WRITE);
    EXPECT_EQ(operation->typeModifier(), Core::DeviceOperation::TYPE_MODIFIER_ALL);
    ArrayTree tree;
    tree.addArray(drives({0}), drives({}), 1000000, 2048);
    EXPECT_EQ(text(tree.array->perform(operation).getValueFor(OR::ATTR_NAME_STATUS)),
              OR::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
    // Each availability test has a filter of its own, with the same verdict.
    const Common::shared_ptr<Core::Filter> first = operation->pFilter(), second = operation->pFilter();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(bool(first->apply(tree.unitPtr)), bool(second->apply(tree.unitPtr)));
    DeviceOperationCreator<Operations::WriteDeleteArray> deleteCreator;
    // Deleting an array needs no choices, yet the tree is still an object without children rather
    // than a null pointer.
    const CapabilityPtr none = deleteCreator.createOperationPtr()->getCapabilityPtr(tree.array);
    EXPECT_TRUE(none->beginChild() == none->endChild());
}

// The tree holds one array and one logical drive in all four rows, so the published attributes
// alone make the difference. With a published count of 0 the unit is taken as not configured even
// though a logical drive hangs below it. The remote row is also in use, which shows that the
// location is tested first.
TEST(ClearConfigurationFilter, NeedsAConfiguredLocalUnitWhoseLogicalDrivesNoHostUses) {
    struct Case {
        const char* what;
        const char* location;
        const char* logicalDrives;
        const char* inUse;
        const char* verdict;
    } cases[] = {
        {"configured, unused", "ATTR_VALUE_LOCATION_LOCAL", "1", "ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE", "available"},
        {"a drive the host uses", "ATTR_VALUE_LOCATION_LOCAL", "1", "ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE",
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE"},
        {"only an array in the tree", "ATTR_VALUE_LOCATION_LOCAL", "0", "ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE",
         "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED"},
        {"a controller inside a storage system", "ATTR_VALUE_LOCATION_REMOTE", "1",
         "ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE", "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE"},
    };
    for (const Case& c : cases) {
        ArrayTree tree;
        tree.addArray(drives({0, 1}), drives({}), 1000000, 2048);
        const DevicePtr volume = tree.addLogicalDrive({0, "ATTR_VALUE_RAID_1", 0, 1000, 1000, 128, 1});
        publish(*volume, LD::ATTR_NAME_DRIVE_IN_USE_BY_OS, Common::string(c.inUse));
        addDrive(tree, 0, "ATTR_VALUE_DRIVE_TYPE_DATA", "ATTR_VALUE_INTERFACE_SAS");
        publish(*tree.unitPtr, AC::ATTR_NAME_LOCATION, Common::string(c.location));
        publish(*tree.unitPtr, SS::ATTR_NAME_LOGICAL_DRIVE_COUNT, Common::string(c.logicalDrives));
        const Core::FilterReturn verdict = Operations::WriteClearConfiguration().pFilter()->apply(tree.unitPtr);
        const std::string seen =
            verdict ? "available"
                    : text(verdict.getValueFor(
                          Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
        EXPECT_EQ(seen, c.verdict) << c.what;
    }
}

}  // namespace

namespace {

// A drive for the hand-built trees of create array: its number, unique id and role.
DevicePtr unassignedDrive(const DevicePtr& parent, unsigned short number) {
    // Unlike addDrive(), this works below any parent and publishes no interface, status or size. A
    // test that needs the drive in a capability tree must add the interface itself.
    DevicePtr drive(new Schema::PhysicalDrive(nullptr, number, Schema::PhysicalDrive::DATA));
    parent->receive(drive);
    publish(*drive, PD::ATTR_NAME_DRIVE_TYPE, Common::string("ATTR_VALUE_DRIVE_TYPE_UNASSIGNED"));
    publish(*drive, PD::ATTR_NAME_DEVICE_NUMBER, number);
    publish(*drive, "ATTR_NAME_UNIQUE_ID", Common::string(("PD" + std::to_string(number)).c_str()));
    return drive;
}

// Names the drives with one SET entry per id and performs the operation on the given device, which
// may be a controller or a storage system.
Core::OperationReturn createArray(const DevicePtr& device, const std::vector<std::string>& ids) {
    Common::shared_ptr<Core::DeviceOperation> operation(new Operations::WriteCreateArray());
    for (const std::string& id : ids)
        operation->SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                               Core::Attribute("ATTR_NAME_UNIQUE_ID", id.c_str())));
    return device->perform(operation);
}

TEST(CreateArray, TheNewArrayIsNumberedAfterTheOthersAndHoldsTheNamedDrives) {
    Schema::ModRoot root;
    const DevicePtr controller(new Schema::ArrayController(nullptr, false, 32, 128, "KDXC01410"));
    root.getDevicePtr()->receive(controller);
    // Arrays 0 and 1 hold drives 10 and 11, clear of the drives 0 to 2 named below, so the next
    // array number is 2.
    for (unsigned short n = 0; n < 2; ++n) {
        PhysicalDriveMap data(128u), none(128u);
        data.set(10 + n, true);
        controller->receive(DevicePtr(new Schema::Array(n, LogicalDriveMap(), data, none, none, none, none)));
    }
    std::vector<DevicePtr> named;
    for (unsigned short n = 0; n < 3; ++n) named.push_back(unassignedDrive(controller, n));
    const Core::OperationReturn result = createArray(controller, {"PD0", "PD1", "PD2"});
    ASSERT_TRUE(result);
    EXPECT_EQ(text(result.getValueFor(A::ATTR_NAME_ARRAY_NUMBER)), "2");
    // Borrowed from the controller's child and valid only while the tree holds it. It stays null
    // if no child has the number or if that child is not an array, so the assertion below covers
    // both.
    const Schema::Array* made = nullptr;
    for (Core::DeviceIterator it = controller->beginChild(); it != controller->endChild(); ++it)
        if (text((*it)->getValueFor(A::ATTR_NAME_ARRAY_NUMBER)) == "2")
            made = dynamic_cast<const Schema::Array*>((*it).get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->dataDriveList(), drives({0, 1, 2}));
    // Counts cannot be negative, so a sum of 0 proves that all four maps are empty.
    EXPECT_EQ(made->spareDriveList().count() + made->failedDriveList().count() + made->activeSpareList().count() +
                  made->logicalDriveMap().count(),
              0u);
    for (const DevicePtr& drive : named)
        EXPECT_EQ(text(drive->getValueFor(PD::ATTR_NAME_DRIVE_TYPE)), "ATTR_VALUE_DRIVE_TYPE_DATA");
}

// In both runs PD3 is valid and named first, so the request fails at its second id and must still
// leave no array behind. Drive 200 does exist in the tree, but a 128-drive map ends at drive 127.
TEST(CreateArray, AnIdThatNamesNothingOrADriveBeyondTheMapMakesNoArray) {
    // 0: the second id names nothing; otherwise it names a drive beyond a 128-drive map.
    for (unsigned int outside : {0u, 200u}) {
        Schema::ModRoot root;
        const DevicePtr controller(new Schema::ArrayController(nullptr, false, 32, 128, "KDXC01411"));
        root.getDevicePtr()->receive(controller);
        const DevicePtr matched = unassignedDrive(controller, 3);
        std::vector<std::string> ids = {"PD3", "nothing"};
        if (outside != 0) {
            unassignedDrive(controller, static_cast<unsigned short>(outside));
            ids = {"PD3", "PD" + std::to_string(outside)};
        }
        const Core::OperationReturn result = createArray(controller, ids);
        EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_STATUS)), OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID) << outside;
        EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)), "ATTR_NAME_UNIQUE_ID");
        EXPECT_FALSE(result.hasAttribute(A::ATTR_NAME_ARRAY_NUMBER));
        unsigned int arrays = 0;
        // Arrays are counted by their published type, so one that was attached before the refusal
        // would be found here.
        for (Core::DeviceIterator it = controller->beginChild(); it != controller->endChild(); ++it)
            arrays += text((*it)->getValueFor("ATTR_NAME_TYPE")) == A::ATTR_VALUE_TYPE_ARRAY ? 1 : 0;
        EXPECT_EQ(arrays, 0u);
        EXPECT_EQ(text(matched->getValueFor(PD::ATTR_NAME_DRIVE_TYPE)), "ATTR_VALUE_DRIVE_TYPE_DATA")
            << "the drive found keeps its role in the tree";
    }
}

// The controller and the drives are siblings below the storage system, while the drive limit is
// held by the controller. The tree is requested from the controller and the array is created on
// the storage system, so both starting points have to find the other's data.
TEST(CreateArray, InAStorageSystemTheArrayHangsUnderItAndItsControllerSetsTheLimit) {
    Schema::ModRoot root;
    Schema::StorageSystem::_STORAGE_SYSTEM_PATH path;
    const DevicePtr box(
        new Schema::StorageSystem(path, 32, 128, "KDXS01412", "KDX TEST BOX    ", "ATTR_VALUE_BUS_TYPE_FIBRE"));
    root.getDevicePtr()->receive(box);
    const DevicePtr controller(new Schema::ArrayController(nullptr, true, 32, 128, "KDXC01412"));
    box->receive(controller);
    controller->ReceivePrivateAttribute(
        Core::PrivateAttribute(AC::ATTR_NAME_MAX_DRIVES_PER_ARRAY, Common::Any(static_cast<unsigned short>(8))));
    const DevicePtr drive = unassignedDrive(box, 4);
    // Drives are offered by interface, and unassignedDrive() publishes none, so this value is what
    // gives the tree its branch.
    publish(*drive, PD::ATTR_NAME_INTERFACE, Common::string("ATTR_VALUE_INTERFACE_PARALLEL"));
    Operations::WriteCreateArray operation;
    const CapabilityPtr tree = operation.getCapabilityPtr(controller);
    const CapabilityPtr interfaces = classNamed(tree, PD::ATTR_NAME_INTERFACE);
    ASSERT_NE(interfaces.get(), nullptr) << "drives are searched below the storage system";
    EXPECT_EQ(text(classNamed(*interfaces->beginChild(), "ATTR_NAME_UNIQUE_ID")
                       ->getValueFor(CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM)),
              "8");
    ASSERT_TRUE(createArray(box, {"PD4"}));
    // Looks only at the direct children of the storage system; an array attached to the controller
    // would not be counted.
    bool underTheBox = false;
    for (Core::DeviceIterator it = box->beginChild(); it != box->endChild(); ++it)
        underTheBox = underTheBox || text((*it)->getValueFor("ATTR_NAME_TYPE")) == A::ATTR_VALUE_TYPE_ARRAY;
    EXPECT_TRUE(underTheBox);
}

}  // namespace
