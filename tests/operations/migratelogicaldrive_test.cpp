// Migrating a logical drive: the levels, parity-group counts and stripe sizes its capability
// tree keeps, the reasons it is refused, and the change records the new layout produces.
#include <gtest/gtest.h>

#include "operations/writemigratelogicaldrive.h"
#include "tests/operations/transformation_tree.h"

namespace {

using namespace TransformationTesting;
using Operations::WriteMigrateLogicalDrive;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;

// Checks what migrating a logical drive offers, refuses and writes, against layouts worked out by
// hand on a one-array model. A test builds the array, sets the memory and the layouts on offer,
// adds the drive, then reads the capability tree, the filter's verdict or the commands the
// scripted unit recorded. In the tree, classes and instances alternate: the level class holds
// levels, and a level holds a stripe class, or a parity-group class whose counts each hold a
// stripe class. The operation reads the shared tree member, so that must be set up first.
class MigrateLogicalDrive : public TransformableArray {
protected:
    // One logical drive on the array; `total` blocks it occupies, `freeBlocks` left on the array.
    DevicePtr logicalDrive(const LogicalDriveSpec& layout, unsigned long long total, unsigned long long freeBlocks) {
        DevicePtr drive = tree.addLogicalDrive(layout);
        publish(*drive, LD::ATTR_NAME_TOTAL_BLOCKS, total);
        // The drive starts out in good order; a test that wants a failed one publishes the status
        // again after this call.
        publish(*drive, LD::ATTR_NAME_STATUS, Common::string(LD::ATTR_VALUE_STATUS_OK));
        // Free space belongs to the array, not to the drive, so after several calls the value of
        // the last one stands.
        publish(*tree.array, A::ATTR_NAME_FREE_BLOCKS, freeBlocks);
        return drive;
    }
    // Steps from the root of the tree to its first class, the one of RAID levels. The pointer is
    // empty when no level survived, which is how MigrateVerdict recognises a tree without an
    // offer.
    CapabilityPtr levelsOf(const DevicePtr& drive) {
        const std::vector<CapabilityPtr> classes = childrenOf(WriteMigrateLogicalDrive().getCapabilityPtr(drive));
        return classes.empty() ? CapabilityPtr() : classes.at(0);
    }
    // Steps down where exactly one child is expected. Any other count fails the test without
    // stopping it, and a childless node yields a blank capability instead of an empty pointer, so
    // that nested calls still have a node to read.
    static CapabilityPtr only(const CapabilityPtr& node) {
        const std::vector<CapabilityPtr> children = childrenOf(node);
        EXPECT_EQ(1u, children.size());
        return children.empty() ? CapabilityPtr(new Core::Capability()) : children.at(0);
    }
    // The stripe sizes kept under the only level offered.
    std::vector<std::string> stripesOf(const DevicePtr& drive) {
        const CapabilityPtr levels = levelsOf(drive);
        if (levels.get() == nullptr) return {};
        // The inner call goes from the level class to its single level, the outer one from that
        // level to its stripe class.
        return valuesOf(only(only(levels)), LD::ATTR_NAME_STRIPE_SIZE);
    }
    // An empty text stands for an available operation; otherwise it is the reason the filter gave.
    std::string filterReason(const DevicePtr& drive) {
        return reasonOf(WriteMigrateLogicalDrive().pFilter()->apply(drive));
    }
};

// RAID 5 needs at least three drives, so with two it drops out although the controller offers it.
// RAID 1 then comes last and is the default; it is also the drive's present level, hence current
// as well.
TEST_F(MigrateLogicalDrive, TwoDrivesTakeNoRaid5AndTheLastLevelOfferedIsTheDefault) {
    array({0, 1}, {0});
    tree.offerLayouts({{LD::ATTR_VALUE_RAID_0, {128}, 128},
                       {LD::ATTR_VALUE_RAID_1, {128}, 128},
                       {LD::ATTR_VALUE_RAID_5, {128}, 128}});
    const DevicePtr drive = logicalDrive({0, LD::ATTR_VALUE_RAID_1, 0, 10000, 10000, 128, 1}, 10000, 90000);
    const CapabilityPtr levels = levelsOf(drive);
    ASSERT_TRUE(levels.get() != nullptr);
    EXPECT_EQ((std::vector<std::string>{LD::ATTR_VALUE_RAID_0, LD::ATTR_VALUE_RAID_1}),
              valuesOf(levels, LD::ATTR_NAME_RAID));
    const std::vector<CapabilityPtr> offered = childrenOf(levels);
    EXPECT_FALSE(isDefault(offered[0]));
    EXPECT_FALSE(isCurrent(offered[0]));
    EXPECT_TRUE(isDefault(offered[1]));
    EXPECT_TRUE(isCurrent(offered[1]));
    EXPECT_TRUE(isCurrent(only(only(offered[1]))));  // its stripe size 128
}

// Twelve drives split evenly into 2, 3, 4 or 6 groups. A RAID 50 group needs three drives, so 4
// groups of 3 pass and 6 groups of 2 do not. A RAID 60 group needs four, so it stops at 3 groups
// of 4.
TEST_F(MigrateLogicalDrive, ParityGroupCountsAreThoseThatDivideTheDrivesIntoWideEnoughGroups) {
    array({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0});
    tree.offerLayouts({{LD::ATTR_VALUE_RAID_50, {128}, 128}, {LD::ATTR_VALUE_RAID_60, {128}, 128}});
    // The sizes fit together: 12 drives of 1,024 blocks occupy 12,288, and the two groups give up
    // one drive each to parity, which leaves 10 x 1,024 = 10,240 for data.
    const DevicePtr drive = logicalDrive({0, LD::ATTR_VALUE_RAID_50, 0, 1024, 10240, 128, 2, 2}, 12288, 1000000);
    const CapabilityPtr levels = levelsOf(drive);
    ASSERT_TRUE(levels.get() != nullptr);
    const std::vector<CapabilityPtr> offered = childrenOf(levels);
    ASSERT_EQ(2u, offered.size());
    // For a level with parity groups the class below it holds group counts; the stripe sizes lie
    // one step further down.
    const CapabilityPtr raid50Groups = only(offered[0]);
    EXPECT_EQ(LD::ATTR_NAME_PARITY_GROUP_COUNT, attributeOf(*raid50Groups, CAP::ATTR_NAME_ATTRIBUTE_NAME));
    EXPECT_EQ((std::vector<std::string>{"2", "3", "4"}), valuesOf(raid50Groups, LD::ATTR_NAME_PARITY_GROUP_COUNT));
    const std::vector<CapabilityPtr> counts = childrenOf(raid50Groups);
    EXPECT_TRUE(isDefault(counts[0]));
    EXPECT_TRUE(isCurrent(counts[0]));  // the drive's own two groups
    EXPECT_FALSE(isDefault(counts[1]));
    EXPECT_FALSE(isCurrent(counts[1]));
    EXPECT_TRUE(isCurrent(*only(counts[1])->beginChild()));  // stripe 128 is current under every count
    EXPECT_EQ((std::vector<std::string>{"2", "3"}), valuesOf(only(offered[1]), LD::ATTR_NAME_PARITY_GROUP_COUNT));
    // RAID 60 is the default because it comes last, although the drive is RAID 50: default and
    // current are separate marks.
    EXPECT_TRUE(isDefault(offered[1]));
}

// RAID 5 over three drives, stripe 128: a new stripe T needs memory for lcm(2T, 256).
struct CacheCase {
    // Transformation memory in blocks, the unit in which the lcm is counted.
    unsigned int cache;
    // Stripe sizes expected in the tree, in the order they were offered.
    std::vector<std::string> kept;
};

class MigrateStripeCache : public MigrateLogicalDrive, public ::testing::WithParamInterface<CacheCase> {};

// Three RAID 5 drives hold two data strips, so the old full stripe is 2 x 128 = 256. Stripe 64
// needs lcm(128, 256) = 256 blocks and stripe 256 needs lcm(512, 256) = 512; the cases sit on and
// one below both limits. With 255 blocks 128 remains, because the present stripe size is exempt
// from the memory rule.
TEST_P(MigrateStripeCache, ANewStripeSizeNeedsMemoryForBothFullStripes) {
    array({0, 1, 2}, {0});
    tree.transformationCache(GetParam().cache);
    tree.offerLayouts({{LD::ATTR_VALUE_RAID_5, {64, 128, 256}, 128}});
    const DevicePtr drive = logicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 5120, 10240, 128, 1}, 10240, 100000);
    EXPECT_EQ(GetParam().kept, stripesOf(drive));
}

INSTANTIATE_TEST_SUITE_P(Cases, MigrateStripeCache,
                         ::testing::Values(CacheCase{255, {"128"}}, CacheCase{256, {"64", "128"}},
                                           CacheCase{511, {"64", "128"}}, CacheCase{512, {"64", "128", "256"}}));

// The preferred 256 needs 512 blocks and falls to the limit of 256. Of the remaining 64 and 128
// the last takes over as default, so a default is still marked when the preferred size is gone.
TEST_F(MigrateLogicalDrive, WithoutThePreferredSizeTheLastKeptOneIsTheDefault) {
    array({0, 1, 2}, {0});
    tree.transformationCache(256);
    tree.offerLayouts({{LD::ATTR_VALUE_RAID_5, {64, 128, 256}, 256}});
    const DevicePtr drive = logicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 5120, 10240, 128, 1}, 10240, 100000);
    const std::vector<CapabilityPtr> stripes = childrenOf(only(only(levelsOf(drive))));
    ASSERT_EQ(2u, stripes.size());
    EXPECT_FALSE(isDefault(stripes[0]));
    EXPECT_TRUE(isDefault(stripes[1]));
    EXPECT_TRUE(isCurrent(stripes[1]));
}

// With 640 blocks as the bound, RAID 5 on five drives keeps stripe 128 (4 x 128 = 512 of data, 640
// with parity) and loses 256 (1,024 or 1,280). RAID 0 keeps 256 although its full stripe is 5 x
// 256 = 1,280.
TEST_F(MigrateLogicalDrive, TheSafeFullStripeBoundsParityLevelsOnly) {
    array({0, 1, 2, 3, 4}, {0});
    // Ample memory, so that the memory rule removes no stripe size and the safe full stripe alone
    // decides.
    tree.transformationCache(1u << 20);
    tree.unitPtr->ReceivePrivateAttribute(
        Core::PrivateAttribute(SS::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE, Common::Any(640ull)));
    tree.offerLayouts({{LD::ATTR_VALUE_RAID_0, {128, 256}, 128}, {LD::ATTR_VALUE_RAID_5, {128, 256}, 128}});
    const DevicePtr drive = logicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 2560, 10240, 128, 1}, 12800, 100000);
    const std::vector<CapabilityPtr> offered = childrenOf(levelsOf(drive));
    ASSERT_EQ(2u, offered.size());
    EXPECT_EQ((std::vector<std::string>{"128", "256"}), valuesOf(only(offered[0]), LD::ATTR_NAME_STRIPE_SIZE));
    EXPECT_EQ((std::vector<std::string>{"128"}), valuesOf(only(offered[1]), LD::ATTR_NAME_STRIPE_SIZE));
}

TEST_F(MigrateLogicalDrive, ALayoutNeedingMoreSpaceThanTheArrayHasIsNotOffered) {
    array({0, 1, 2}, {0});
    tree.offerLayouts({{LD::ATTR_VALUE_RAID_0, {128}, 128}, {LD::ATTR_VALUE_RAID_5, {128}, 128}});
    // RAID 5 would need 200,000 / 2 x 3 = 300,000 blocks; the drive and the free space hold 200,000.
    const DevicePtr drive = logicalDrive({0, LD::ATTR_VALUE_RAID_0, 0, 66667, 200000, 128, 0}, 200000, 0);
    EXPECT_EQ((std::vector<std::string>{LD::ATTR_VALUE_RAID_0}), valuesOf(levelsOf(drive), LD::ATTR_NAME_RAID));
    // The drive's own level is enough for the filter to call the migration available.
    EXPECT_EQ("", filterReason(drive));
}

// RAID 5 over three drives, stripe 128, with memory for 256 blocks: the filter offers the
// migration exactly where the offered tree has a level, wherever in the offers the first fitting
// layout lies.
struct OfferCase {
    // Used as the suffix of the generated test name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<ScriptedUnits::LevelOffer> offers;
    bool offered;
};

class MigrateVerdict : public MigrateLogicalDrive, public ::testing::WithParamInterface<OfferCase> {};

// Asks the tree and the filter separately about the same drive, so the two cannot drift apart: a
// level in the tree must go with an empty reason, and no level with the lack of transformation
// space.
TEST_P(MigrateVerdict, TheFilterOffersWhatTheTreeHolds) {
    array({0, 1, 2}, {0});
    tree.transformationCache(256);
    tree.offerLayouts(GetParam().offers);
    const DevicePtr drive = logicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 5120, 10240, 128, 1}, 10240, 100000);
    EXPECT_EQ(GetParam().offered, levelsOf(drive).get() != nullptr);
    EXPECT_EQ(GetParam().offered ? "" : Reason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_TRANSFORMATION_NOT_AVAILABLE,
              filterReason(drive));
}

// RAID 0 uses all three drives for data, so stripe 512 needs lcm(1536, 256) = 1,536 blocks and
// fails. Stripe 128 would need lcm(384, 256) = 768, and passes only because it is the present
// size.
INSTANTIATE_TEST_SUITE_P(
    Cases, MigrateVerdict,
    ::testing::Values(
        // 256 needs lcm(512, 256) blocks, 64 needs lcm(128, 256): only 64 fits.
        OfferCase{"OnlyTheLastStripeSizeFits", {{LD::ATTR_VALUE_RAID_5, {256, 64}, 256}}, true},
        OfferCase{"NoStripeSizeFits", {{LD::ATTR_VALUE_RAID_5, {256, 512}, 256}}, false},
        // Three drives make no RAID 50 layout; RAID 0 keeps the present stripe.
        OfferCase{"ALevelWithoutLayoutsBeforeOneThatFits",
                  {{LD::ATTR_VALUE_RAID_50, {128}, 128}, {LD::ATTR_VALUE_RAID_0, {128}, 128}},
                  true},
        OfferCase{"ALevelWhoseSizesDoNotFitBeforeOneThatFits",
                  {{LD::ATTR_VALUE_RAID_5, {256}, 256}, {LD::ATTR_VALUE_RAID_0, {512, 128}, 512}},
                  true},
        OfferCase{"NoLevelFits", {{LD::ATTR_VALUE_RAID_50, {128}, 128}, {LD::ATTR_VALUE_RAID_0, {512}, 512}}, false}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

// The obstacles pile up and none is taken away, so each new reason also shows its rank: zero
// transformation memory is reported before a failed logical drive, and that before the lack of a
// fitting layout.
TEST_F(MigrateLogicalDrive, RefusalsNameTheirReason) {
    array({0, 1}, {0, 1});
    tree.offerLayouts({{LD::ATTR_VALUE_RAID_5, {128}, 128}});
    const DevicePtr drive = logicalDrive({0, LD::ATTR_VALUE_RAID_1, 0, 10000, 10000, 128, 1}, 10000, 90000);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_TRANSFORMATION_NOT_AVAILABLE, filterReason(drive));
    DevicePtr failed = logicalDrive({1, LD::ATTR_VALUE_RAID_1, 10000, 100, 100, 128, 1}, 100, 90000);
    publish(*failed, LD::ATTR_NAME_STATUS, Common::string(LD::ATTR_VALUE_STATUS_FAILED));
    // The filter is still asked about the healthy drive; a failed neighbour on the same array is
    // enough to refuse it.
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE, filterReason(drive));
    tree.transformationCache(0);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO, filterReason(drive));
}

// Each drive takes 1,024 blocks per disk, at 0, 1,024 and 2,048. As RAID 5 the middle one grows to
// 3,072 / 2 = 1,536 and would end at 2,560, inside its neighbour. The neighbour's record must
// therefore go out first, or the two would overlap.
TEST_F(MigrateLogicalDrive, TheNeighbourThatMovesUpIsWrittenFirst) {
    array({0, 1, 2}, {0, 1, 2});
    std::vector<DevicePtr> drives;
    for (unsigned short n = 0; n < 3; ++n)
        drives.push_back(logicalDrive({n, LD::ATTR_VALUE_RAID_0, 1024ull * n, 1024, 3072, 128, 0}, 3072, 0));
    const Core::OperationReturn result =
        perform(drives[1], Common::shared_ptr<Core::DeviceOperation>(new WriteMigrateLogicalDrive()),
                {{LD::ATTR_NAME_RAID, LD::ATTR_VALUE_RAID_5}, {LD::ATTR_NAME_STRIPE_SIZE, "128"}});
    EXPECT_TRUE(result);
    // RAID 5 over two data drives needs 1,536 blocks per drive: the third drive moves to 2,560.
    const std::vector<SentBmicRequest> changes = sentWith(0x54);
    ASSERT_EQ(2u, changes.size());
    EXPECT_EQ(2u, changes[0].unit);
    EXPECT_EQ(2560u, field(changes[0].bytes, 66, 4));
    // The neighbour only changes its place and stays RAID 0.
    EXPECT_EQ(0u, field(changes[0].bytes, 12, 2));
    EXPECT_EQ(1u, changes[1].unit);
    // The migrated drive grows upward from its old offset.
    EXPECT_EQ(1024u, field(changes[1].bytes, 66, 4));
    EXPECT_EQ(3u, field(changes[1].bytes, 12, 2));  // RAID 5
    EXPECT_EQ(1u, field(changes[1].bytes, 14, 2));
    EXPECT_EQ(128u, field(changes[1].bytes, 50, 2));
    EXPECT_EQ(3u, field(changes[1].bytes, 10, 2));
}

// Each case leaves out one argument and expects its name back. The stripe size is required even
// when the level is given, so no default from the tree is filled in.
TEST_F(MigrateLogicalDrive, ALevelOrStripeSizeLeftOutIsAskedFor) {
    array({0, 1, 2}, {0});
    const DevicePtr drive = logicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 5120, 10240, 128, 1}, 10240, 100000);
    struct Case {
        Arguments arguments;
        const char* missing;
    };
    for (const Case& c : {Case{{{LD::ATTR_NAME_STRIPE_SIZE, "64"}}, LD::ATTR_NAME_RAID},
                          Case{{{LD::ATTR_NAME_RAID, LD::ATTR_VALUE_RAID_0}}, LD::ATTR_NAME_STRIPE_SIZE}}) {
        const Core::OperationReturn result =
            perform(drive, Common::shared_ptr<Core::DeviceOperation>(new WriteMigrateLogicalDrive()), c.arguments);
        EXPECT_EQ(OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
        EXPECT_EQ(c.missing, text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)));
    }
    // Checked after both cases: a missing argument is found before any command goes out, even a
    // configuration sense.
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

}  // namespace
