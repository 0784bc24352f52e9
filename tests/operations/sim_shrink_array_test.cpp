// Shrinking an array through the simulated library, by a drive or by a whole parity group: the
// drives named leave the array once the controller has carried the logical drives over to the
// drives that remain, the layout and free space are what the array model predicts, and the data
// on the logical drives is kept.
#include <memory>

#include "operations/configmodnames.h"
#include "operations/transformation/virtualarray.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"
#include "tests/operations/configured_controller.h"
#include "tests/operations/edited_topology.h"
#include "tests/operations/logical_drive_pattern.h"

namespace sim_shrink_array_test {

using HandBuiltTree::text;
using namespace LogicalDrivePattern;
const char* const kShrink = "OPERATION_WRITE_SHRINK_ARRAY";
const char* const kUniqueId = "ATTR_NAME_UNIQUE_ID";
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace CM = Interface::ConfigMod::Array;

// Drives 5 to 8 of config.json as one more array: RAID 5 logical drive 1 (12,500 cylinders) and
// behind it RAID 0 logical drive 2 (5,000 cylinders), both striped 64 KiB wide.
const char* const kFourDriveArray =
    R"({"drives": ["1I:1:6", "1I:1:7", "1I:1:8", "1I:1:9"], "logical_drives": [)"
    R"({"number": 1, "raid": "5", "stripe_kb": 64, "blocks": 102000000, "label": "kept"},)"
    R"({"number": 2, "raid": "0", "stripe_kb": 64, "blocks": 40800000, "label": "behind"}]},)";
const unsigned short kRemoved = 8;
const unsigned int kLastBlockOfDrive2 = 40800000 - 1;

template <class Source>
std::string textOf(const Source& source, const char* name) {
    return source->hasAttribute(name) ? text(source->getValueFor(name)) : std::string("(none)");
}

// config.json with one array more, which holds drive `held` before and after the shrink.
class SimShrink : public ConfiguredController {
protected:
    void load(const std::string& topology, unsigned short held) {
        useTopologyText(topology);
        ASSERT_NE(discover("KDXC30001").get(), nullptr);
        // The controller takes a few status reads to finish each logical drive.
        execute("UPDATE transformation_pace SET reads = 20");
        rescan();
        heldDrive = held;
        array = arrayHolding(held);
        ASSERT_NE(array.get(), nullptr);
    }

    DevicePtr logicalDrive(unsigned short number) { return keyed("AC:KDXC30001,LD:" + std::to_string(number)); }

    // The model's prediction of the array once the drives have gone.
    Operations::VirtualArray* predict(std::initializer_list<unsigned short> removed, bool byGroups) {
        prediction.reset(new Operations::VirtualArray(array));
        PhysicalDriveMap removedMap(prediction->dataDriveMap());
        removedMap.reset();
        for (unsigned short number : removed) removedMap.set(number, true);
        prediction->Shrink(removedMap, byGroups);
        return prediction.get();
    }

    Core::OperationReturn shrink(std::initializer_list<unsigned short> removed, const char* way) {
        std::vector<std::pair<std::string, std::string>> arguments = {{CM::ATTR_NAME_SHRINK_TYPE, way}};
        for (unsigned short number : removed)
            arguments.push_back({kUniqueId, textOf(driveNumbered(number), kUniqueId)});
        return perform(array, kShrink, arguments);
    }

    // The logical drives' statuses at each rescan that still finds the array transforming (at
    // most 50 rescans).
    std::vector<std::vector<std::string>> statusesWhileTransforming() {
        std::vector<std::vector<std::string>> statuses;
        for (int n = 0; n < 50; ++n) {
            rescan();
            array = arrayHolding(heldDrive);
            if (array.get() == nullptr ||
                textOf(array, A::ATTR_NAME_IS_ARRAY_TRANSFORMING) != A::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE)
                break;
            std::vector<std::string> seen;
            for (const Operations::VirtualLogicalDrive& drive : prediction->logicalDrives())
                seen.push_back(textOf(logicalDrive(drive.logicalDriveNumber()), LD::ATTR_NAME_STATUS));
            statuses.push_back(seen);
        }
        return statuses;
    }

    // Once the change is done: the removed drives unassigned, the array's drives, each logical
    // drive's layout and the free space what the model predicted.
    void expectPredictedLayout(std::initializer_list<unsigned short> removed) {
        // The drives are read before the logical drive whose last status read ends the change.
        rescan();
        array = arrayHolding(heldDrive);
        ASSERT_NE(array.get(), nullptr);
        EXPECT_EQ(dynamic_cast<Schema::Array&>(*array).dataDriveList(), prediction->dataDriveMap());
        for (unsigned short number : removed)
            EXPECT_EQ(textOf(driveNumbered(number), PD::ATTR_NAME_DRIVE_TYPE), PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)
                << number;
        unsigned long long end = 0;
        for (const Operations::VirtualLogicalDrive& predicted : prediction->logicalDrives()) {
            const DevicePtr drive = logicalDrive(predicted.logicalDriveNumber());
            ASSERT_NE(drive.get(), nullptr);
            SCOPED_TRACE(predicted.logicalDriveNumber());
            EXPECT_EQ(textOf(drive, LD::ATTR_NAME_STATUS), LD::ATTR_VALUE_STATUS_OK);
            EXPECT_EQ(textOf(drive, LD::ATTR_NAME_RAID), text(predicted.raidLevel()));
            EXPECT_EQ(textOf(drive, LD::ATTR_NAME_USEABLE_BLOCKS), std::to_string(predicted.useableBlocks()));
            EXPECT_EQ(textOf(drive, LD::ATTR_NAME_BLOCKS_PER_DRIVE), std::to_string(predicted.blocksPerDrive()));
            EXPECT_EQ(textOf(drive, LD::ATTR_NAME_DATA_OFFSET), std::to_string(predicted.offsetToData()));
            end = predicted.offsetToData() + predicted.blocksPerDrive();
        }
        const unsigned long long freePerDrive =
            prediction->totalBlocksPerPhysicalDrive() - prediction->risBlocksPerPhysicalDrive() - end;
        EXPECT_EQ(textOf(array, A::ATTR_NAME_FREE_BLOCKS),
                  std::to_string(freePerDrive * prediction->dataDriveMap().count()));
    }

    std::vector<unsigned int> changeWrites() {
        std::vector<unsigned int> units;
        for (const LoggedRequest& request : requestLog("call = 'bmic' AND opcode = 84")) units.push_back(request.unit);
        return units;
    }

    DevicePtr array;
    unsigned short heldDrive = 0;
    std::unique_ptr<Operations::VirtualArray> prediction;
};

class SimShrinkArray : public SimShrink {
protected:
    void SetUp() override { load(editedTopology(shippedTopology("config.json"), "\"arrays\": [", kFourDriveArray), 5); }
};

TEST_F(SimShrinkArray, TheDriveLeavesTheArrayAfterTheTransformationAndTheDataStays) {
    ASSERT_EQ(offer(array, kShrink), "offered");
    // One way: the four drives offered, one of them to go.
    const Common::shared_ptr<Core::Capability> tree = array->getOperation(kShrink)->getCapabilityPtr(array);
    ASSERT_NE(tree->beginChild(), tree->endChild());
    const Common::shared_ptr<Core::Capability> ways = *tree->beginChild();
    ASSERT_NE(ways->beginChild(), ways->endChild());
    const Common::shared_ptr<Core::Capability> keepGroups = *ways->beginChild();
    EXPECT_EQ(textOf(keepGroups, CM::ATTR_NAME_SHRINK_TYPE), CM::ATTR_VALUE_SHRINK_TYPE_ORIGINAL);
    const Common::shared_ptr<Core::Capability> drives = *keepGroups->beginChild();
    std::vector<std::string> offered;
    for (Core::Capability::const_iterator it = drives->beginChild(); it != drives->endChild(); ++it)
        offered.push_back(textOf(*it, kUniqueId));
    std::vector<std::string> members;
    for (unsigned short number : {5, 6, 7, 8}) members.push_back(textOf(driveNumbered(number), kUniqueId));
    EXPECT_EQ(offered, members);
    for (const char* bound : {"ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM", "ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM",
                              "ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT"})
        EXPECT_EQ(textOf(drives, bound), "1") << bound;
    ASSERT_TRUE(writePattern(logicalDrive(1), 7, 1));
    ASSERT_TRUE(writePattern(logicalDrive(2), kLastBlockOfDrive2, 2));
    predict({kRemoved}, false);

    const Core::OperationReturn result = shrink({kRemoved}, CM::ATTR_VALUE_SHRINK_TYPE_ORIGINAL);
    ASSERT_TRUE(result) << statusOf(result);
    EXPECT_EQ(changeWrites(), (std::vector<unsigned int>{2, 1})) << "the drive behind moves up first";
    rescan();
    EXPECT_EQ(offer(arrayHolding(5), kShrink), "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING")
        << "no second change while the first is carried out";

    const auto statuses = statusesWhileTransforming();
    ASSERT_GE(statuses.size(), 2u) << "the array is seen transforming over more than one rescan";
    ASSERT_LT(statuses.size(), 50u) << "the transformation ends";
    for (const auto& seen : statuses)
        for (const std::string& status : seen)
            EXPECT_TRUE(status == LD::ATTR_VALUE_STATUS_EXPANDING ||
                        status == LD::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION || status == LD::ATTR_VALUE_STATUS_OK)
                << status;
    EXPECT_EQ(statuses.front(),
              (std::vector<std::string>{LD::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION, LD::ATTR_VALUE_STATUS_EXPANDING}))
        << "logical drive 2 changes first";
    EXPECT_EQ(statuses.back().front(), LD::ATTR_VALUE_STATUS_EXPANDING);
    expectPredictedLayout({kRemoved});
    EXPECT_TRUE(holdsPattern(logicalDrive(1), 7, 1));
    EXPECT_TRUE(holdsPattern(logicalDrive(2), kLastBlockOfDrive2, 2));
}

TEST_F(SimShrinkArray, AShrinkTheLogicalDrivesCannotSurviveIsRefusedAndTheArrayKeepsItsDrives) {
    // Three of the four drives named: RAID 5 cannot live on one drive.
    EXPECT_FALSE(shrink({6, 7, 8}, CM::ATTR_VALUE_SHRINK_TYPE_ORIGINAL));
    EXPECT_TRUE(changeWrites().empty());
    rescan();
    array = arrayHolding(kRemoved);
    ASSERT_NE(array.get(), nullptr);
    EXPECT_EQ(dynamic_cast<Schema::Array&>(*array).dataDriveList().count(), 4u);
}

TEST_F(SimShrinkArray, ARefusedChangeStopsTheShrinkWithTheLogicalDriveWrittenBeforeItKept) {
    ASSERT_TRUE(writePattern(logicalDrive(1), 7, 1));
    ASSERT_EQ(simulatorTool("fault bmic 0x54 1 status=1 unit=1"), 0);
    predict({kRemoved}, false);
    const Core::OperationReturn result = shrink({kRemoved}, CM::ATTR_VALUE_SHRINK_TYPE_ORIGINAL);
    EXPECT_FALSE(result);
    EXPECT_EQ(changeWrites(), (std::vector<unsigned int>{2, 1}));
    statusesWhileTransforming();
    rescan();
    array = arrayHolding(kRemoved);
    ASSERT_NE(array.get(), nullptr) << "logical drive 1 still uses the drive";
    EXPECT_EQ(dynamic_cast<Schema::Array&>(*array).dataDriveList().count(), 4u);
    Operations::VirtualArray::LogicalDriveList::const_iterator moved = prediction->logicalDrives().begin();
    ++moved;
    EXPECT_EQ(textOf(logicalDrive(2), LD::ATTR_NAME_DATA_OFFSET), std::to_string(moved->offsetToData()));
    EXPECT_EQ(textOf(logicalDrive(1), LD::ATTR_NAME_DATA_OFFSET), "0");
    EXPECT_TRUE(holdsPattern(logicalDrive(1), 7, 1));
}

// Drives 5 to 13 of config.json (the last two of other sizes) as one more array: RAID 50 logical
// drive 1 of three parity groups of three drives; the controller lays out several groups.
const char* const kNineDriveRaid50 =
    R"({"drives": ["1I:1:6", "1I:1:7", "1I:1:8", "1I:1:9", "1I:1:10", "1I:1:11", "1I:1:12", "2I:2:1",)"
    R"( "2I:2:2"], "logical_drives": [{"number": 1, "raid": "50", "parity_groups": 3, "stripe_kb": 64,)"
    R"( "blocks": 48960000, "label": "grouped"}]},)";

class SimShrinkGroups : public SimShrink {
protected:
    void SetUp() override {
        const std::string config = editedTopology(shippedTopology("config.json"), "\"arrays\": [", kNineDriveRaid50);
        load(withInserted(config, "\"raid50\",", " \"mpg\","), 5);
    }
};

TEST_F(SimShrinkGroups, AWholeParityGroupLeavesTheArray) {
    ASSERT_EQ(offer(array, kShrink), "offered");
    // Each group keeping three drives leaves none to take: only whole groups may go.
    const Common::shared_ptr<Core::Capability> tree = array->getOperation(kShrink)->getCapabilityPtr(array);
    ASSERT_NE(tree->beginChild(), tree->endChild());
    const Common::shared_ptr<Core::Capability> ways = *tree->beginChild();
    Core::Capability::const_iterator way = ways->beginChild();
    ASSERT_NE(way, ways->endChild());
    ASSERT_EQ(++Core::Capability::const_iterator(way), ways->endChild()) << "one way";
    EXPECT_EQ(textOf(*way, CM::ATTR_NAME_SHRINK_TYPE), CM::ATTR_VALUE_SHRINK_TYPE_REMOVE_PARITY_GROUPS);
    ASSERT_TRUE(writePattern(logicalDrive(1), 99, 5));
    predict({9, 10, 11}, true);
    ASSERT_EQ(prediction->logicalDrives().begin()->parityGroupCount(), 2);

    const Core::OperationReturn result = shrink({9, 10, 11}, CM::ATTR_VALUE_SHRINK_TYPE_REMOVE_PARITY_GROUPS);
    ASSERT_TRUE(result) << statusOf(result);
    const auto statuses = statusesWhileTransforming();
    ASSERT_GE(statuses.size(), 2u);
    ASSERT_LT(statuses.size(), 50u);
    expectPredictedLayout({9, 10, 11});
    EXPECT_EQ(textOf(logicalDrive(1), LD::ATTR_NAME_PARITY_GROUP_COUNT), "2");
    EXPECT_TRUE(holdsPattern(logicalDrive(1), 99, 5));
}

}  // namespace sim_shrink_array_test
