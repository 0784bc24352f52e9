// Transforming an array through the simulated library: the layout the array model predicts is
// what the controller holds once it has finished, and until then the array reports that it is
// transforming.
#include <cstddef>

#include "operations/transformation/virtualarray.h"
#include "schema/array.h"
#include "schema/physicaldrive.h"
#include "tests/operations/configured_controller.h"

namespace sim_transformation_test {

const char* const kExpand = "OPERATION_WRITE_EXPAND_ARRAY";
const char* const kMigrate = "OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE";
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;

using DevicePtr = Common::shared_ptr<Core::Device>;

std::string textOf(const DevicePtr& device, const char* name) {
    return device->hasAttribute(name) ? HandBuiltTree::text(device->getValueFor(name)) : std::string("(none)");
}

class SimTransformation : public ConfiguredController {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("default.json"));
        ASSERT_NE(discover("KDXC00001").get(), nullptr);
        // The controller takes a few status reads to finish a transformation.
        execute("UPDATE transformation_pace SET reads = 20");
    }

    // The first unassigned drive of the controller.
    DevicePtr unassignedDrive() {
        Core::DeviceFinder finder(controller);
        finder.AddAttribute(Core::Attribute(PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED));
        return finder.find(Core::DeviceFinder::DOWN);
    }

    // Rescans while the array reports a transformation (at most 50 times); the logical drive's
    // status and share done at each rescan that still found it transforming.
    std::vector<std::pair<std::string, std::string>> progressUntilDone(const std::string& arrayKey,
                                                                       const std::string& driveKey) {
        std::vector<std::pair<std::string, std::string>> progress;
        for (int n = 0; n < 50; ++n) {
            rescan();
            if (textOf(keyed(arrayKey), A::ATTR_NAME_IS_ARRAY_TRANSFORMING) != A::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE)
                break;
            const DevicePtr drive = keyed(driveKey);
            progress.push_back(
                {textOf(drive, LD::ATTR_NAME_STATUS), textOf(drive, LD::ATTR_NAME_EXPAND_PERCENT_COMPLETE)});
        }
        return progress;
    }

    // Seen transforming over more than one rescan, its share done advancing, and then done.
    void expectTransformingUntilDone() {
        const auto progress = progressUntilDone("AC:KDXC00001,A:0", "AC:KDXC00001,LD:0");
        ASSERT_GE(progress.size(), 2u) << "the array is seen transforming over more than one rescan";
        ASSERT_LT(progress.size(), 50u) << "the transformation ends";
        for (size_t n = 0; n < progress.size(); ++n) {
            EXPECT_EQ(progress[n].first, LD::ATTR_VALUE_STATUS_EXPANDING);
            if (n > 0) {
                EXPECT_GT(std::stod(progress[n].second), std::stod(progress[n - 1].second)) << "advancing";
            }
        }
    }

    // The array's first logical drive and its free space as the model predicted them.
    void expectPredictedLayout(const Operations::VirtualArray& prediction) {
        const Operations::VirtualLogicalDrive& predicted = *prediction.logicalDrives().begin();
        const DevicePtr after = keyed("AC:KDXC00001,A:0");
        ASSERT_NE(after.get(), nullptr);
        EXPECT_EQ(dynamic_cast<Schema::Array&>(*after).dataDriveList().count(), prediction.dataDriveMap().count());
        const DevicePtr drive = keyed("AC:KDXC00001,LD:0");
        ASSERT_NE(drive.get(), nullptr);
        EXPECT_EQ(textOf(drive, LD::ATTR_NAME_RAID), std::string(predicted.raidLevel().c_str()));
        EXPECT_EQ(textOf(drive, LD::ATTR_NAME_STRIPE_SIZE), std::to_string(predicted.stripeSize()));
        EXPECT_EQ(textOf(drive, LD::ATTR_NAME_USEABLE_BLOCKS), std::to_string(predicted.useableBlocks()));
        EXPECT_EQ(textOf(drive, LD::ATTR_NAME_BLOCKS_PER_DRIVE), std::to_string(predicted.blocksPerDrive()));
        EXPECT_EQ(textOf(drive, LD::ATTR_NAME_DATA_OFFSET), std::to_string(predicted.offsetToData()));
        // The space left behind the logical drive on each data drive of the new set.
        const unsigned long long freePerDrive = prediction.totalBlocksPerPhysicalDrive() -
                                                prediction.risBlocksPerPhysicalDrive() - predicted.offsetToData() -
                                                predicted.blocksPerDrive();
        EXPECT_EQ(textOf(after, A::ATTR_NAME_FREE_BLOCKS),
                  std::to_string(freePerDrive * prediction.dataDriveMap().count()));
    }
};

TEST_F(SimTransformation, AnExpandedArrayTransformsAndEndsInThePredictedLayout) {
    const DevicePtr array = keyed("AC:KDXC00001,A:0");
    ASSERT_EQ(offer(array, kExpand), "offered");
    const DevicePtr added = unassignedDrive();
    ASSERT_NE(added.get(), nullptr);
    const unsigned short addedNumber = dynamic_cast<Schema::PhysicalDrive&>(*added).physicalDriveNumber();

    Operations::VirtualArray prediction(array);
    PhysicalDriveMap addedMap(prediction.dataDriveMap());
    addedMap.reset();
    addedMap.set(addedNumber, true);
    prediction.Expand(addedMap, false);
    ASSERT_EQ(std::string(prediction.logicalDrives().begin()->raidLevel().c_str()), LD::ATTR_VALUE_RAID_5)
        << "a mirror over three drives becomes RAID 5";
    const Core::OperationReturn result = perform(array, kExpand,
                                                 {{"ATTR_NAME_EXPAND_TYPE", "ATTR_VALUE_EXPAND_TYPE_ORIGINAL"},
                                                  {"ATTR_NAME_UNIQUE_ID", textOf(added, "ATTR_NAME_UNIQUE_ID")}});
    ASSERT_TRUE(result) << statusOf(result);
    expectTransformingUntilDone();
    expectPredictedLayout(prediction);
}

TEST_F(SimTransformation, AMigratedLogicalDriveTransformsAndEndsInThePredictedLayout) {
    const DevicePtr drive = keyed("AC:KDXC00001,LD:0");
    ASSERT_EQ(textOf(drive, LD::ATTR_NAME_RAID), LD::ATTR_VALUE_RAID_1);
    ASSERT_EQ(offer(drive, kMigrate), "offered");
    const std::string stripe = textOf(drive, LD::ATTR_NAME_STRIPE_SIZE);
    unsigned short stripeSize = 0;
    Conversion::toNumber(stripeSize, Common::string(stripe.c_str()));

    Operations::VirtualArray prediction(keyed("AC:KDXC00001,A:0"));
    prediction.Migrate(0, LD::ATTR_VALUE_RAID_0, 0, stripeSize);

    const Core::OperationReturn result =
        perform(drive, kMigrate, {{LD::ATTR_NAME_RAID, LD::ATTR_VALUE_RAID_0}, {LD::ATTR_NAME_STRIPE_SIZE, stripe}});
    ASSERT_TRUE(result) << statusOf(result);
    expectTransformingUntilDone();
    expectPredictedLayout(prediction);
}

// The controller as the program discovers it, its answers kept in the command cache.
class SimTransformationThroughTheCache : public SimTransformation {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("default.json"));
        useCommandCache();
        ASSERT_NE(discover("KDXC00001").get(), nullptr);
    }
};

// Another writer switches logical drive 0's boot support off after discovery read it: the
// migration writes back the record the controller holds now, with only the layout changed, so
// the other change is not undone.
TEST_F(SimTransformationThroughTheCache, AMigrationWritesBackTheLogicalDrivesRecordAsTheControllerHoldsItNow) {
    const DevicePtr drive = keyed("AC:KDXC00001,LD:0");
    ASSERT_EQ(textOf(drive, LD::ATTR_NAME_BOOT_SUPPORT), LD::ATTR_VALUE_BOOT_SUPPORT_ENABLED);
    execute(
        "UPDATE logical_drives SET boot_disabled = 1 WHERE number = 0"
        " AND controller_id = (SELECT id FROM controllers WHERE serial = 'KDXC00001')");
    const Core::OperationReturn result =
        perform(drive, kMigrate,
                {{LD::ATTR_NAME_RAID, LD::ATTR_VALUE_RAID_0},
                 {LD::ATTR_NAME_STRIPE_SIZE, textOf(drive, LD::ATTR_NAME_STRIPE_SIZE)}});
    ASSERT_TRUE(result) << statusOf(result);
    const std::vector<LoggedRequest> changes = requestLog("call = 'bmic' AND opcode = 84");
    ASSERT_EQ(changes.size(), 1u);
    const size_t flag = offsetof(_LOGICAL_DRIVE_CONFIG, bBIOSDisableFlag);
    ASSERT_GT(changes[0].data.size(), flag);
    EXPECT_NE(changes[0].data[flag], 0) << "written with its boot support off, as the other writer left it";
    rescan();
    EXPECT_EQ(textOf(keyed("AC:KDXC00001,LD:0"), LD::ATTR_NAME_BOOT_SUPPORT), LD::ATTR_VALUE_BOOT_SUPPORT_DISABLED);
}

}  // namespace sim_transformation_test
