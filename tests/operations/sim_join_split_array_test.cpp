// Splitting a mirror and joining the halves again through the simulated library, by the
// operations' own interface: what each offers, the logical drives and arrays a rescan then shows,
// and the data both halves keep.
#include "operations/configmodnames.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "tests/operations/configured_controller.h"
#include "tests/operations/edited_topology.h"
#include "tests/operations/logical_drive_pattern.h"

namespace {

using HandBuiltTree::text;
using namespace LogicalDrivePattern;
using Arguments = std::vector<std::pair<std::string, std::string>>;
using CapabilityPtr = Common::shared_ptr<Core::Capability>;
const char* const kSplit = "OPERATION_WRITE_SPLIT_ARRAY";
const char* const kJoin = "OPERATION_WRITE_JOIN_ARRAY";
const char* const kUniqueId = "ATTR_NAME_UNIQUE_ID";
namespace LD = Interface::StorageMod::LogicalDrive;
namespace CAP = Interface::KELMMod::Capability;

// Works for devices and capability nodes alike, since both are pointers to something with
// attributes. A missing attribute gives "(none)", so a comparison fails with readable text and is
// not confused with an attribute that is present but empty. The source itself must not be null.
template <class Source>
std::string textOf(const Source& source, const char* name) {
    return source->hasAttribute(name) ? text(source->getValueFor(name)) : std::string("(none)");
}

// The values of a capability node's children, in order.
std::vector<std::string> valuesBelow(const CapabilityPtr& node) {
    std::vector<std::string> values;
    for (Core::Capability::const_iterator it = node->beginChild(); it != node->endChild(); ++it)
        values.push_back(textOf(*it, kUniqueId));
    return values;
}

// Callers assert this count before they dereference beginChild(), which must not be done on a node
// without children.
size_t childCount(const CapabilityPtr& node) {
    size_t count = 0;
    for (Core::Capability::const_iterator it = node->beginChild(); it != node->endChild(); ++it) ++count;
    return count;
}

// config.json with a controller that can split mirrors: array A is logical drive 0 ("boot"),
// RAID 1 over drives 0 and 1.
class SimJoinSplitArray : public ConfiguredController {
protected:
    void SetUp() override {
        // The edited topology has to be in place before discover(), because the discovery builds
        // the device tree from it.
        useTopologyText(
            editedTopology(shippedTopology("config.json"), "\"split_mirror\",", " \"split_mirror_legacy\","));
        ASSERT_NE(discover("KDXC30001").get(), nullptr);
        ASSERT_EQ(textOf(keyed("AC:KDXC30001,LD:0"), LD::ATTR_NAME_RAID), LD::ATTR_VALUE_RAID_1);
    }

    std::string idOfDrive(unsigned short number) { return textOf(driveNumbered(number), kUniqueId); }
    // Looks the drive up by key on each call, so after a rescan it gives the current device, or
    // null if the number is no longer in use.
    DevicePtr logicalDrive(unsigned short number) { return keyed("AC:KDXC30001,LD:" + std::to_string(number)); }

    // Splits array A keeping drive 0 with logical drive 0; the copy goes to drive 1.
    void splitA() {
        // The argument of arrayHolding is a physical drive number: 0 and 1 give the same array
        // while the mirror is whole and two different arrays after the split.
        const DevicePtr array = arrayHolding(0);
        ASSERT_EQ(offer(array, kSplit), "offered");
        const CapabilityPtr tree = array->getOperation(kSplit)->getCapabilityPtr(array);
        ASSERT_EQ(1u, childCount(tree));
        // The root has one child, and that child lists the two drives of the mirror by unique id.
        // The comparison also fixes their order, drive 0 first.
        EXPECT_EQ(valuesBelow(*tree->beginChild()), (std::vector<std::string>{idOfDrive(0), idOfDrive(1)}));
        const Core::OperationReturn result = perform(array, kSplit, {{kUniqueId, idOfDrive(0)}});
        ASSERT_TRUE(result) << statusOf(result);
        rescan();
    }
};

TEST_F(SimJoinSplitArray, ASplitMirrorLeavesTwoStripedCopiesOnArraysOfTheirOwn) {
    // Written while the drive is still a mirror, so finding the pattern on both drives afterwards
    // shows that each half kept the data.
    ASSERT_TRUE(writePattern(logicalDrive(0), 11, 3));
    splitA();
    const DevicePtr kept = logicalDrive(0);
    const DevicePtr copy = logicalDrive(1);
    ASSERT_NE(kept.get(), nullptr);
    ASSERT_NE(copy.get(), nullptr) << "the lowest number not in use beside 0, 5 and 9";
    for (const DevicePtr& drive : {kept, copy}) {
        EXPECT_EQ(textOf(drive, LD::ATTR_NAME_RAID), LD::ATTR_VALUE_RAID_0);
        EXPECT_EQ(textOf(drive, LD::ATTR_NAME_STATUS), LD::ATTR_VALUE_STATUS_OK);
        // The size does not change: a mirror over two drives has the capacity of one, which is
        // also what a RAID 0 drive on a single disk has. The join test expects the same 204000000
        // blocks for the mirror.
        EXPECT_EQ(textOf(drive, LD::ATTR_NAME_USEABLE_BLOCKS), "204000000");
        EXPECT_TRUE(holdsPattern(drive, 11, 3));
    }
    ASSERT_NE(arrayHolding(0).get(), nullptr);
    ASSERT_NE(arrayHolding(1).get(), nullptr);
    EXPECT_NE(arrayHolding(0).get(), arrayHolding(1).get());
    EXPECT_EQ(kept->pParent().get(), arrayHolding(0).get());
    EXPECT_EQ(copy->pParent().get(), arrayHolding(1).get());
    EXPECT_EQ(offer(arrayHolding(0), kSplit), "ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_1_OR_RAID_10");
}

TEST_F(SimJoinSplitArray, TheStripedHalvesJoinIntoOneMirrorAgain) {
    // Before the split the array still holds a RAID 1 drive, so joining is refused here for the
    // opposite reason that splitting is refused once the halves are RAID 0.
    EXPECT_EQ(offer(arrayHolding(0), kJoin), "ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_0");
    ASSERT_TRUE(writePattern(logicalDrive(0), 11, 3));
    splitA();
    // This second pattern goes to logical drive 0 alone. Both halves hold the first one, so after
    // the join only this one can show that the mirror took its data from logical drive 0 and not
    // from the copy.
    ASSERT_TRUE(writePattern(logicalDrive(0), 5, 4));
    const DevicePtr array = arrayHolding(0);
    const DevicePtr partner = arrayHolding(1);
    ASSERT_EQ(offer(array, kJoin), "offered");
    // The caller takes the defaults the tree marks: the partner, and this array's drive of the pair.
    const CapabilityPtr tree = array->getOperation(kJoin)->getCapabilityPtr(array);
    ASSERT_EQ(1u, childCount(tree));
    const CapabilityPtr partners = *tree->beginChild();
    EXPECT_EQ(valuesBelow(partners), (std::vector<std::string>{textOf(partner, kUniqueId)}));
    // The tree is three levels deep here: the partner list, the partner array in it, and below
    // that array the pair of logical drives to choose from.
    const CapabilityPtr pair = *(*partners->beginChild())->beginChild();
    EXPECT_EQ(valuesBelow(pair),
              (std::vector<std::string>{textOf(logicalDrive(0), kUniqueId), textOf(logicalDrive(1), kUniqueId)}));
    // Both arguments have the same name, so their place and value tell them apart: first the
    // partner array, then the logical drive that is kept.
    const Core::OperationReturn result = perform(
        array, kJoin, {{kUniqueId, textOf(partner, kUniqueId)}, {kUniqueId, textOf(logicalDrive(0), kUniqueId)}});
    ASSERT_TRUE(result) << statusOf(result);
    rescan();

    EXPECT_EQ(logicalDrive(1).get(), nullptr) << "the other half goes";
    const DevicePtr mirror = logicalDrive(0);
    ASSERT_NE(mirror.get(), nullptr);
    EXPECT_EQ(textOf(mirror, LD::ATTR_NAME_RAID), LD::ATTR_VALUE_RAID_1);
    EXPECT_EQ(textOf(mirror, LD::ATTR_NAME_USEABLE_BLOCKS), "204000000");
    EXPECT_EQ(arrayHolding(0).get(), arrayHolding(1).get()) << "one array over both drives";
    EXPECT_TRUE(holdsPattern(mirror, 5, 4)) << "written after the split";
    EXPECT_TRUE(holdsPattern(mirror, 11, 3)) << "written before the split";
}

}  // namespace
