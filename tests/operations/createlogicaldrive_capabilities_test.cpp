// What creating a logical drive offers on an array: the controller's levels that the array's
// drives can form, the parity groups of RAID 50 and 60, the stripe sizes under the safe
// full-stripe limit, the geometries the free space holds with their sizes, and the accelerator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/capabilityfinder.h"
#include "operations/writecreatelogicaldrive.h"
#include "tests/operations/array_model_tree.h"

namespace {

using namespace ArrayModelTesting;
namespace CAP = Interface::KELMMod::Capability;
using CapabilityPtr = Common::shared_ptr<Core::Capability>;
using Texts = std::vector<std::string>;

// The tests ask the create operation for its capability tree and compare branches of it as lists
// of text. In that tree a class node names an attribute and its child instances each carry one
// value of it, so classNamed and instanceOf alternate on the way from level to parity groups,
// stripe size, sectors and blocks. A null node passes straight through both, and a branch that is
// not offered ends as an empty list. Offer builds the array and asks for a new tree on every
// query, so attributes published in between are taken into account.
CapabilityPtr classNamed(const CapabilityPtr& node, const char* name) {
    if (node.get() == nullptr) return node;
    Core::CapabilityFinder finder(node);
    finder.Add(Core::Attribute(CAP::ATTR_NAME_ATTRIBUTE_NAME, name));
    return finder.find();
}

// The name is that of the class itself, because an instance stores its value under its class's
// attribute name. The value is matched as text.
CapabilityPtr instanceOf(const CapabilityPtr& cls, const char* name, const std::string& value) {
    if (cls.get() == nullptr) return cls;
    Core::CapabilityFinder finder(cls);
    finder.Add(Core::Attribute(name, value.c_str()));
    return finder.find();
}

// The values of a class's instances in order, the default marked with a star.
Texts valuesOf(const CapabilityPtr& cls) {
    Texts values;
    if (cls.get() == nullptr) return values;
    // The class says which attribute its children hold, so this one function can read levels,
    // groups, stripes and sizes alike.
    const std::string name = text(cls->getValueFor(CAP::ATTR_NAME_ATTRIBUTE_NAME));
    for (Core::Capability::const_iterator it = cls->beginChild(); it != cls->endChild(); ++it) {
        const bool isDefault =
            text((*it)->getValueFor(CAP::ATTR_NAME_DEFAULT_VALUE)) == CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE;
        values.push_back(text((*it)->getValueFor(name.c_str())) + (isDefault ? "*" : ""));
    }
    return values;
}

// The scripted controller with one array of `dataDrives` drives sharing `freeBlocks`.
class Offer {
public:
    // The drives are numbered from 0 with no spares. The free space is the total for the array, so
    // callers multiply by the drive count, as in 4 * 1048576 for four drives.
    Offer(unsigned int dataDrives, unsigned long long freeBlocks, const std::vector<LevelOffer>& levels) {
        PhysicalDriveMap data(128u);
        for (unsigned int n = 0; n < dataDrives; ++n) data.set(n, true);
        tree.addArray(data, drives({}), 100000000, 2048);
        publish(*tree.array, A::ATTR_NAME_FREE_BLOCKS, freeBlocks);
        tree.offerLayouts(levels);
    }
    // Both the operation and the tree are new on each call, so iterators from two calls must never
    // be compared with each other.
    CapabilityPtr capabilities() {
        Operations::WriteCreateLogicalDrive operation;
        return operation.getCapabilityPtr(tree.array);
    }
    Texts levels() { return valuesOf(classNamed(capabilities(), LD::ATTR_NAME_RAID)); }
    // Yields the instance node and not its text, so that callers can descend into the groups or
    // stripes below it.
    CapabilityPtr level(const char* raid) {
        return instanceOf(classNamed(capabilities(), LD::ATTR_NAME_RAID), LD::ATTR_NAME_RAID, raid);
    }
    Texts groups(const char* raid) { return valuesOf(classNamed(level(raid), LD::ATTR_NAME_PARITY_GROUP_COUNT)); }
    // For RAID 50 and 60 the stripe sizes sit below a chosen group count; for the other levels
    // they sit directly below the level. Passing null for groups selects the shorter path.
    CapabilityPtr stripesOf(const char* raid, const char* groups) {
        CapabilityPtr holder = level(raid);
        if (groups)
            holder = instanceOf(classNamed(holder, LD::ATTR_NAME_PARITY_GROUP_COUNT), LD::ATTR_NAME_PARITY_GROUP_COUNT,
                                groups);
        return classNamed(holder, LD::ATTR_NAME_STRIPE_SIZE);
    }
    Texts stripes(const char* raid, const char* groups = nullptr) { return valuesOf(stripesOf(raid, groups)); }
    // Each geometry of a stripe size as "sectors[minimum..maximum]=instance", the default starred.
    Texts geometries(const char* raid, const char* stripe, const char* groups = nullptr) {
        Texts found;
        const CapabilityPtr sectors =
            classNamed(instanceOf(stripesOf(raid, groups), LD::ATTR_NAME_STRIPE_SIZE, stripe), LD::ATTR_NAME_SECTORS);
        if (sectors.get() == nullptr) return found;
        for (Core::Capability::const_iterator it = sectors->beginChild(); it != sectors->endChild(); ++it) {
            // Each sector count has its own size range, since the sectors fix the cylinder size
            // that a drive is rounded to.
            const CapabilityPtr size = classNamed(*it, LD::ATTR_NAME_USEABLE_BLOCKS);
            const bool isDefault =
                text((*it)->getValueFor(CAP::ATTR_NAME_DEFAULT_VALUE)) == CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE;
            // For example "32*[32640..995520]=995520*" is the default geometry, whose only listed
            // size is its maximum. The at(0) throws if the size class has no instance, which fails
            // the test instead of reading past the end.
            found.push_back(text((*it)->getValueFor(LD::ATTR_NAME_SECTORS)) + (isDefault ? "*" : "") + "[" +
                            text(size->getValueFor(CAP::ATTR_NAME_MINIMUM_VALUE)) + ".." +
                            text(size->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE)) + "]=" + Texts(valuesOf(size)).at(0));
        }
        return found;
    }
    Texts accelerator() { return valuesOf(classNamed(capabilities(), LD::ATTR_NAME_ARRAY_ACCELERATOR)); }

    // Public so that a test can publish limits or cache attributes on the controller before it
    // queries the offer.
    ArrayTree tree;
};

// Each constant holds the level, the stripe sizes the controller lists for it and the stripe that
// is the default when nothing rules it out.
const LevelOffer kRaid0 = {"ATTR_VALUE_RAID_0", {128}, 128};
const LevelOffer kRaid1 = {"ATTR_VALUE_RAID_1", {128}, 128};
const LevelOffer kRaid5 = {"ATTR_VALUE_RAID_5", {16, 128, 256}, 128};
const LevelOffer kRaid50 = {"ATTR_VALUE_RAID_50", {16, 128, 256}, 256};
const LevelOffer kRaid60 = {"ATTR_VALUE_RAID_60", {16, 128}, 16};

// The controller lists three levels, but one drive can form neither a mirror nor RAID 5, so RAID 0
// becomes the default by being the last one left.
TEST(CreateLogicalDriveCapabilities, AOneDriveArrayIsOfferedOnlyRaid0AsTheDefault) {
    Offer offer(1, 1048576, {kRaid0, kRaid1, kRaid5});
    EXPECT_EQ(offer.levels(), Texts{"ATTR_VALUE_RAID_0*"});
}

// RAID 1 drops out with four drives, which leaves RAID 5 as the last in the controller's order and
// so the default. Its stripes keep the default that the controller gave.
TEST(CreateLogicalDriveCapabilities, TheLastLevelTheDrivesCanFormIsTheDefault) {
    Offer offer(4, 4 * 1048576ull, {kRaid0, kRaid1, kRaid5});
    EXPECT_EQ(offer.levels(), (Texts{"ATTR_VALUE_RAID_0", "ATTR_VALUE_RAID_5*"}));
    EXPECT_EQ(offer.stripes("ATTR_VALUE_RAID_5"), (Texts{"16", "128*", "256"}));
}

// Group counts must divide the drives and leave enough in each group. Twelve drives make RAID 50
// groups of 6, 4 or 3, and RAID 60 groups of 6 or 4. The smallest count is the default.
TEST(CreateLogicalDriveCapabilities, ParityGroupsKeepMoreThanTheLevelsDrivesPerGroup) {
    Offer offer(12, 12 * 1048576ull, {kRaid50, kRaid60});
    EXPECT_EQ(offer.levels(), (Texts{"ATTR_VALUE_RAID_50", "ATTR_VALUE_RAID_60*"}));
    EXPECT_EQ(offer.groups("ATTR_VALUE_RAID_50"), (Texts{"2*", "3", "4"})) << "6 groups would hold 2 drives each";
    EXPECT_EQ(offer.groups("ATTR_VALUE_RAID_60"), (Texts{"2*", "3"})) << "4 groups would hold 3 drives each";
    EXPECT_EQ(offer.stripes("ATTR_VALUE_RAID_50", "3"), (Texts{"16", "128", "256*"}));
}

// With a limit of 384, stripe 128 gives 6 x 128 / 2 = 384 and stays, because the limit is
// inclusive. Stripe 256 gives 768 and goes, taking the controller's default with it, so the
// default falls to 128.
TEST(CreateLogicalDriveCapabilities, TheSafeFullStripeLimitLeavesOutLargeStripesAndMovesTheDefault) {
    // Six drives in two groups: a stripe st is safe while 6 x st / 2 is at most the limit.
    Offer offer(6, 6 * 1048576ull, {kRaid50, kRaid1, kRaid0});
    offer.tree.unitPtr->ReceivePrivateAttribute(
        Core::PrivateAttribute(AC::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE, Common::Any(384ull)));
    // Three groups would hold only two drives each, too few for RAID 50.
    EXPECT_EQ(offer.groups("ATTR_VALUE_RAID_50"), Texts{"2*"});
    EXPECT_EQ(offer.stripes("ATTR_VALUE_RAID_50", "2"), (Texts{"16", "128*"})) << "256 is past the limit";
    // Six drives with stripe 128 make a full stripe of 768, twice the limit, yet the stripe is
    // still offered for RAID 0.
    EXPECT_EQ(offer.stripes("ATTR_VALUE_RAID_0"), Texts{"128*"}) << "no limit on striping alone";
}

// The halving decides the result: the undivided 8 x 128 = 1024 would be past 512 as well and leave
// no stripe at all. As the default of 256 is ruled out, 128 takes its place.
TEST(CreateLogicalDriveCapabilities, MirroredParityLevelsHalveTheFullStripeForTheLimit) {
    // Eight drives: 8 x 128 / 2 = 512 is within the limit, 8 x 256 / 2 is past it.
    for (const char* level : {"ATTR_VALUE_RAID_51", "ATTR_VALUE_RAID_61"}) {
        Offer offer(8, 8 * 1048576ull, {{level, {128, 256}, 256}});
        offer.tree.unitPtr->ReceivePrivateAttribute(
            Core::PrivateAttribute(AC::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE, Common::Any(512ull)));
        EXPECT_EQ(offer.stripes(level), Texts{"128*"}) << level;
    }
}

// Sizes are whole cylinders of 255 heads times the sectors: 16065 blocks for 63 sectors and 8160
// for 32. From 1000000 free blocks, 62 cylinders give 996030 and 122 give 995520. The smallest
// drives are 32130 and 32640 blocks, so 32200 free blocks hold only the first, which then becomes
// the default.
TEST(CreateLogicalDriveCapabilities, GeometriesAreOfferedWhereTheSmallestDriveFits) {
    struct Case {
        const char* what;
        unsigned long long freeBlocks;
        Texts geometries;
    } cases[] = {
        {"both fit: 63 listed first, 32 the default",
         1000000,
         {"63[32130..996030]=996030*", "32*[32640..995520]=995520*"}},
        {"only 63 holds its smallest drive", 32200, {"63*[32130..32130]=32130*"}},
        {"neither", 30000, {}},
    };
    for (const Case& c : cases) {
        Offer offer(1, c.freeBlocks, {kRaid0});
        EXPECT_EQ(offer.geometries("ATTR_VALUE_RAID_0", "128"), c.geometries) << c.what;
        if (c.geometries.empty()) {
            // Kept in a local because begin and end must come from the same tree. An empty
            // geometry list alone would not show that the level and the accelerator are gone too.
            const CapabilityPtr tree = offer.capabilities();
            EXPECT_TRUE(tree->beginChild() == tree->endChild()) << "an empty tree, without the accelerator";
        }
    }
}

// The accelerator is offered with enabled as the default only if a cache board is present and its
// battery was not hot removed. A null state leaves the cache state unpublished, which does not
// stand in the way.
TEST(CreateLogicalDriveCapabilities, TheAcceleratorNeedsACacheBoardWhoseBatteryStayed) {
    struct Case {
        const char* board;
        const char* state;
        Texts accelerator;
    } cases[] = {
        {"ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE",
         nullptr,
         {"ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED*", "ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED"}},
        {"ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE", "ATTR_VALUE_CACHE_STATE_DISABLED_BATTERY_WAS_HOT_REMOVED", {}},
        {"ATTR_VALUE_CACHE_BOARD_PRESENT_FALSE", nullptr, {}},
    };
    for (const Case& c : cases) {
        // The array can form RAID 1, so a missing accelerator is due to the cache attributes and
        // not to an empty tree.
        Offer offer(2, 2 * 1048576ull, {kRaid1});
        publish(*offer.tree.controllerPtr, AC::ATTR_NAME_CACHE_BOARD_PRESENT, Common::string(c.board));
        if (c.state) publish(*offer.tree.controllerPtr, AC::ATTR_NAME_CACHE_STATE, Common::string(c.state));
        // The conditional keeps a null pointer out of the stream, where printing one as a string
        // is undefined.
        EXPECT_EQ(offer.accelerator(), c.accelerator) << c.board << " " << (c.state ? c.state : "");
    }
}

TEST(CreateLogicalDriveCapabilities, AStorageSystemsLevelsComeFromItsOwnReader) {
    // Offer always builds the default kind of unit, so this test sets up its own tree to get a
    // storage system.
    ArrayTree box(SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    box.addArray(drives({0, 1}), drives({}), 100000000, 2048);
    publish(*box.array, A::ATTR_NAME_FREE_BLOCKS, 2 * 1048576ull);
    box.offerLayouts({kRaid1});
    Operations::WriteCreateLogicalDrive operation;
    // The only level listed is also the last, hence the star.
    EXPECT_EQ(valuesOf(classNamed(operation.getCapabilityPtr(box.array), LD::ATTR_NAME_RAID)),
              Texts{"ATTR_VALUE_RAID_1*"});
}

}  // namespace
