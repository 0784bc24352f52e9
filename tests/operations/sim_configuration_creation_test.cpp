// Creating arrays and logical drives through the simulated library, as the program's callers do:
// the drives named, the logical drive's choices taken from its capability tree, the record the
// controller then holds for every RAID level, the tree a rescan shows, and creations that fail.
#include <string>
#include <vector>

#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "core/capabilityfinder.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "tests/operations/configured_controller.h"

namespace sim_configuration_creation_test {

using HandBuiltTree::text;
namespace CAP = Interface::KELMMod::Capability;
namespace LD = Interface::StorageMod::LogicalDrive;
using CapabilityPtr = Common::shared_ptr<Core::Capability>;
using Arguments = std::vector<std::pair<std::string, std::string>>;

// Runs each creation in the order a caller must follow: drives are grouped into an array, a rescan
// brings that array into the device tree, and choose() then walks the array's capability tree to
// collect the arguments for perform(). The outcome is checked from several sides: the operation's
// own result, the record read back from the controller through recordOf(), and the tree after
// another rescan. Failures are provoked by arming a simulator fault just before the write or by
// asking for too many blocks. Lookups go by key or by member drive, since a rescan can renumber
// arrays.
const char* const kCreateArray = "OPERATION_WRITE_CREATE_ARRAY";
const char* const kCreateLogicalDrive = "OPERATION_WRITE_CREATE_LOGICAL_DRIVE";

// A null node is handed straight back, so lookups can be nested without a check at each level: one
// missing step makes every later step null, and the caller tests only the end of the chain.
CapabilityPtr childWith(const CapabilityPtr& node, const char* name, const std::string& value) {
    if (node.get() == nullptr) return node;
    Core::CapabilityFinder finder(node);
    finder.Add(Core::Attribute(name, value.c_str()));
    return finder.find();
}

// A class node is recognised by the name of the argument it stands for, and the choices for that
// argument hang below it. Callers therefore alternate classOf() with a lookup of one value.
CapabilityPtr classOf(const CapabilityPtr& node, const char* argument) {
    return childWith(node, CAP::ATTR_NAME_ATTRIBUTE_NAME, argument);
}

// Selects the choice the tree itself flags as default, so the tests hold no stripe size or
// geometry of their own.
CapabilityPtr defaultOf(const CapabilityPtr& cls) {
    return childWith(cls, CAP::ATTR_NAME_DEFAULT_VALUE, CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE);
}

// A SAS controller holding logical drives 0, 5 and 9, with seven equal unassigned drives
// (numbers 5 to 11), a smaller and a larger one.
class SimConfigurationCreation : public ConfiguredController {
protected:
    // The topology has to be in place before discovery, and discovery has to succeed before any
    // test uses the controller.
    void SetUp() override {
        useTopologyFile(shippedTopology("config.json"));
        ASSERT_NE(discover("KDXC30001").get(), nullptr);
        // The controller also offers RAID 6 (its identify data say so), as the one of variety.json.
        execute("UPDATE controllers SET pkw = 194");
        // The row was changed behind the tree's back; without this rescan the controller would
        // still be shown as it was first discovered, and the RAID 6 and 60 cases depend on the
        // change.
        rescan();
    }

    // The new array's key, made of the drives with these numbers.
    std::string createArray(const std::vector<unsigned short>& numbers) {
        // A list of pairs and not a map, because the same attribute name is repeated once for each
        // drive.
        Arguments ids;
        for (unsigned short number : numbers) {
            const DevicePtr drive = driveNumbered(number);
            EXPECT_NE(drive.get(), nullptr) << "drive " << number;
            // A fatal assertion cannot be used in a function that returns a value, so a missing
            // drive is recorded as a failure and an empty key is returned. Callers assert on the
            // array they look up with that key.
            if (drive.get() == nullptr) return "";
            ids.push_back({"ATTR_NAME_UNIQUE_ID", text(drive->getValueFor("ATTR_NAME_UNIQUE_ID"))});
        }
        EXPECT_EQ(offer(controller, kCreateArray), "offered");
        const Core::OperationReturn made = perform(controller, kCreateArray, ids);
        EXPECT_TRUE(made) << statusOf(made);
        // Callers look the array up by key straight after this call, so the tree must already show
        // it.
        rescan();
        // The number comes from the operation's result, not from a guess: a result of 3 would give
        // "AC:KDXC30001,A:3".
        return "AC:KDXC30001,A:" + text(made.getValueFor("ATTR_NAME_ARRAY_NUMBER"));
    }

    // The choices the tree offers for the level (and group count): the default stripe size and
    // geometry and, unless a size is given, the largest size.
    Arguments choose(const DevicePtr& array, const char* level, const char* groups, const char* size = nullptr) {
        // The array must be non-null and must have the creation operation, as neither is checked
        // here. The tree is asked of this array, so its sizes reflect the space left on it at this
        // moment.
        const CapabilityPtr tree = array->getOperation(kCreateLogicalDrive)->getCapabilityPtr(array);
        CapabilityPtr node = childWith(classOf(tree, LD::ATTR_NAME_RAID), LD::ATTR_NAME_RAID, level);
        EXPECT_NE(node.get(), nullptr) << level << " is not offered";
        Arguments arguments = {{LD::ATTR_NAME_RAID, level}};
        // Only levels built from parity groups pass a count. For them the stripe sizes hang below
        // the chosen group count, so the walk goes one level deeper before it continues.
        if (groups) {
            node = childWith(classOf(node, LD::ATTR_NAME_PARITY_GROUP_COUNT), LD::ATTR_NAME_PARITY_GROUP_COUNT, groups);
            arguments.push_back({LD::ATTR_NAME_PARITY_GROUP_COUNT, groups});
        }
        // The order of descent is fixed by the tree: stripe size, then sectors, then blocks. Each
        // choice narrows what is offered below it, so the largest size read at the end belongs to
        // exactly this combination.
        const CapabilityPtr stripe = defaultOf(classOf(node, LD::ATTR_NAME_STRIPE_SIZE));
        const CapabilityPtr sectors = defaultOf(classOf(stripe, LD::ATTR_NAME_SECTORS));
        const CapabilityPtr blocks = classOf(sectors, LD::ATTR_NAME_USEABLE_BLOCKS);
        // One check covers the whole walk. A null at any earlier step ends up here, and a non-null
        // size class proves that stripe and sectors are non-null too, which the lines below need.
        if (blocks.get() == nullptr) {
            ADD_FAILURE() << "no size class for " << level;
            return arguments;
        }
        arguments.push_back({LD::ATTR_NAME_STRIPE_SIZE, text(stripe->getValueFor(LD::ATTR_NAME_STRIPE_SIZE))});
        arguments.push_back({LD::ATTR_NAME_SECTORS, text(sectors->getValueFor(LD::ATTR_NAME_SECTORS))});
        // A given size is passed on without comparing it with the tree's maximum, which lets a
        // test ask for more than the array can hold.
        arguments.push_back(
            {LD::ATTR_NAME_USEABLE_BLOCKS, size ? size : text(blocks->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE))});
        return arguments;
    }

    // Returns the first match, or an empty string when the name is absent. That suffices for
    // arguments from choose(), where no name occurs twice.
    static std::string argument(const Arguments& arguments, const char* name) {
        for (const auto& a : arguments)
            if (a.first == name) return a.second;
        return "";
    }

    // The record the controller holds for the logical drive.
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> recordOf(unsigned short number) {
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number, 0, 0);
        // The cast is unchecked: the fixture's controller has to be a Schema::ArrayController,
        // which is then used through its BMICDevice base to send the command.
        BMICDevice& bmic = static_cast<Schema::ArrayController&>(*controller);
        // A failed command is recorded but does not stop the function, so a result is returned
        // either way.
        EXPECT_TRUE(sense(bmic));
        return sense.result();
    }
};

// One level with the drives to build it on and the values its record must hold. RAID 1 and 10
// share mode 2 and distribution 2 and differ only in drive count; RAID 5 and 50 share mode 3 but
// have distributions 2 and 7. groups is null where the level takes no group count.
struct LevelCase {
    const char* raid;
    std::vector<unsigned short> drives;
    const char* groups;
    unsigned int mode;
    unsigned int distribution;
};

// Adds the parameter to the fixture; SetUp() runs again for each level, so no case sees another's
// drives in use.
class SimLevels : public SimConfigurationCreation, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(SimLevels, ALogicalDriveOnANewArrayIsWhatARescanShows) {
    const LevelCase& c = GetParam();
    const std::string arrayKey = createArray(c.drives);
    const DevicePtr array = keyed(arrayKey);
    ASSERT_NE(array.get(), nullptr) << arrayKey;
    ASSERT_EQ(offer(array, kCreateLogicalDrive), "offered");
    const Arguments arguments = choose(array, c.raid, c.groups);
    const Core::OperationReturn created = perform(array, kCreateLogicalDrive, arguments);
    ASSERT_TRUE(created) << statusOf(created);
    EXPECT_EQ(text(created.getValueFor(LD::ATTR_NAME_DRIVE_NUMBER)), "1") << "the first gap beside 0, 5 and 9";
    // A single entry also shows that making the array wrote no configuration: the one write is for
    // logical drive 1.
    EXPECT_EQ(configurationWrites(), std::vector<unsigned int>{1});

    const Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> record = recordOf(1);
    EXPECT_EQ(record->wAssignedDrives, c.drives.size());
    EXPECT_EQ(record->wFaultToleranceMode, c.mode);
    EXPECT_EQ(record->bDataDistributionMode, c.distribution);
    if (c.groups) {
        // The record holds a number and the case a string, so both are compared as text, "2" with
        // "2".
        EXPECT_EQ(std::to_string(record->bNumberOfParityGroups), c.groups);
    }
    // The stripe size chosen from the tree must arrive in the record unchanged.
    EXPECT_EQ(std::to_string(record->wDistribution), argument(arguments, LD::ATTR_NAME_STRIPE_SIZE));

    rescan();
    const DevicePtr volume = keyed("AC:KDXC30001,LD:1");
    ASSERT_NE(volume.get(), nullptr);
    EXPECT_EQ(text(volume->getValueFor(LD::ATTR_NAME_RAID)), c.raid);
    EXPECT_EQ(text(volume->getValueFor(LD::ATTR_NAME_STRIPE_SIZE)), argument(arguments, LD::ATTR_NAME_STRIPE_SIZE));
    EXPECT_EQ(text(volume->getValueFor(LD::ATTR_NAME_USEABLE_BLOCKS)),
              argument(arguments, LD::ATTR_NAME_USEABLE_BLOCKS));
    // Discovery numbers arrays by their first logical drive: the new one may have moved.
    const Schema::Array* kind = dynamic_cast<const Schema::Array*>(volume->pParent().get());
    ASSERT_NE(kind, nullptr);
    // Membership of each drive together with the equal count below proves the two sets are the
    // same; either check alone would miss a stray or a missing drive.
    for (unsigned short number : c.drives) EXPECT_TRUE(kind->dataDriveList().test(number)) << number;
    EXPECT_EQ(kind->dataDriveList().count(), c.drives.size());
}

// The grouped levels use two groups: six drives make two of three for RAID 50, eight make two of
// four for RAID 60. Only seven drives are equal, so drive 13 is the eighth.
INSTANTIATE_TEST_SUITE_P(EveryLevel, SimLevels,
                         ::testing::Values(LevelCase{"ATTR_VALUE_RAID_0", {5}, nullptr, 0, 2},
                                           LevelCase{"ATTR_VALUE_RAID_1", {5, 6}, nullptr, 2, 2},
                                           LevelCase{"ATTR_VALUE_RAID_10", {5, 6, 7, 8}, nullptr, 2, 2},
                                           LevelCase{"ATTR_VALUE_RAID_5", {5, 6, 7}, nullptr, 3, 2},
                                           LevelCase{"ATTR_VALUE_RAID_6", {5, 6, 7, 8}, nullptr, 5, 2},
                                           LevelCase{"ATTR_VALUE_RAID_50", {5, 6, 7, 8, 9, 10}, "2", 3, 7},
                                           LevelCase{"ATTR_VALUE_RAID_60", {5, 6, 7, 8, 9, 10, 11, 13}, "2", 5, 7}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             // Skips the 11 characters of "ATTR_VALUE_", so the case is named
                             // "RAID_50", for example. Test names may hold only letters, digits
                             // and underscores.
                             return std::string(info.param.raid + 11);
                         });

TEST_F(SimConfigurationCreation, ASecondLogicalDriveTakesTheRestOfTheArray) {
    const std::string arrayKey = createArray({5, 6, 7});
    DevicePtr array = keyed(arrayKey);
    ASSERT_NE(array.get(), nullptr);
    // The explicit size leaves room behind the first logical drive; the default would take the
    // largest size.
    const Core::OperationReturn first =
        perform(array, kCreateLogicalDrive, choose(array, "ATTR_VALUE_RAID_5", nullptr, "16065000"));
    ASSERT_TRUE(first) << statusOf(first);
    rescan();
    // Found through a member drive and not through arrayKey, because the array's number may differ
    // once it holds a logical drive.
    array = arrayHolding(5);
    ASSERT_NE(array.get(), nullptr);
    ASSERT_EQ(offer(array, kCreateLogicalDrive), "offered");
    const Core::OperationReturn second =
        perform(array, kCreateLogicalDrive, choose(array, "ATTR_VALUE_RAID_5", nullptr));
    ASSERT_TRUE(second) << statusOf(second);
    EXPECT_EQ(text(second.getValueFor(LD::ATTR_NAME_DRIVE_NUMBER)), "2");
    // Copied out of the packed records before they are compared.
    const uint32_t secondOffset = recordOf(2)->dwDataOffset;
    const uint32_t firstOffset = recordOf(1)->dwDataOffset;
    EXPECT_GT(secondOffset, firstOffset) << "behind the first on the drives";
    rescan();
    const DevicePtr secondVolume = keyed("AC:KDXC30001,LD:2");
    ASSERT_NE(secondVolume.get(), nullptr);
    EXPECT_EQ(secondVolume->pParent().get(), arrayHolding(5).get()) << "on the same array as the first";
    // The second drive was given the largest size on offer, so nothing is left for a third.
    EXPECT_EQ(offer(arrayHolding(5), kCreateLogicalDrive),
              "ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE");
}

TEST_F(SimConfigurationCreation, ARefusedWriteIsAFailureAndLeavesNoLogicalDrive) {
    const std::string arrayKey = createArray({5, 6});
    const DevicePtr array = keyed(arrayKey);
    ASSERT_NE(array.get(), nullptr);
    // Armed after createArray(), directly before the creation, so that the configuration write of
    // the logical drive is the request it meets.
    ASSERT_EQ(simulatorTool("fault bmic 0x51 1 status=1"), 0);
    const Core::OperationReturn refused =
        perform(array, kCreateLogicalDrive, choose(array, "ATTR_VALUE_RAID_1", nullptr));
    EXPECT_FALSE(refused);
    // No drive came into being, so the result must not name one; a caller could otherwise look for
    // it.
    EXPECT_FALSE(refused.hasAttribute(LD::ATTR_NAME_DRIVE_NUMBER));
    rescan();
    EXPECT_EQ(keyed("AC:KDXC30001,LD:1").get(), nullptr);
    EXPECT_NE(keyed(arrayKey).get(), nullptr) << "the array made in the tree waits for another try";
}

TEST_F(SimConfigurationCreation, ASizeBeyondTheArrayIsRefusedByTheControllerAndSeenAsAFailure) {
    const std::string arrayKey = createArray({5, 6});
    const DevicePtr array = keyed(arrayKey);
    ASSERT_NE(array.get(), nullptr);
    // 9999999999 does not fit in 32 bits, whose largest value is 4294967295, and lies far beyond a
    // pair of these drives.
    const Core::OperationReturn refused =
        perform(array, kCreateLogicalDrive, choose(array, "ATTR_VALUE_RAID_1", nullptr, "9999999999"));
    EXPECT_FALSE(refused);
    EXPECT_NE(statusOf(refused), "ATTR_VALUE_STATUS_SUCCESS");
    rescan();
    EXPECT_EQ(keyed("AC:KDXC30001,LD:1").get(), nullptr);
}

TEST_F(SimConfigurationCreation, AFailureAfterTheRecordIsWrittenLeavesAWholeLogicalDrive) {
    const std::string arrayKey = createArray({5, 6});
    const DevicePtr array = keyed(arrayKey);
    ASSERT_NE(array.get(), nullptr);
    Arguments arguments = choose(array, "ATTR_VALUE_RAID_1", nullptr);
    arguments.push_back({"ATTR_NAME_ARRAY_ACCELERATOR", "ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED"});
    // The second write, the accelerator's, fails.
    ASSERT_EQ(simulatorTool("fault bmic 0xC0 1 status=1"), 0);
    const Core::OperationReturn result = perform(array, kCreateLogicalDrive, arguments);
    EXPECT_FALSE(result);
    // A failed result can still carry a drive number. Its presence tells the caller that the drive
    // exists, in contrast to a refused configuration write.
    EXPECT_EQ(text(result.getValueFor(LD::ATTR_NAME_DRIVE_NUMBER)), "1") << "the drive made before the failure";
    EXPECT_EQ(configurationWrites(), std::vector<unsigned int>{1});
    rescan();
    const DevicePtr volume = keyed("AC:KDXC30001,LD:1");
    ASSERT_NE(volume.get(), nullptr) << "the logical drive the controller took";
    EXPECT_EQ(text(volume->getValueFor(LD::ATTR_NAME_RAID)), "ATTR_VALUE_RAID_1");
    // The drive has the full requested size, so the late failure neither undid nor shortened it.
    EXPECT_EQ(text(volume->getValueFor(LD::ATTR_NAME_USEABLE_BLOCKS)),
              argument(arguments, LD::ATTR_NAME_USEABLE_BLOCKS));
}

}  // namespace sim_configuration_creation_test
