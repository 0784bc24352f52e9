// The array model on hand-built trees: what it reads, the transformations with worked
// numbers, its validity rules and the order in which it writes.
#include <gtest/gtest.h>

#include <vector>

#include "operations/transformation/virtualarray.h"
#include "tests/operations/array_model_tree.h"

namespace virtualarray_test {

using namespace ArrayModelTesting;
using Operations::VirtualArray;
using Operations::VirtualLogicalDrive;

// Looks a drive up by its number rather than its place, because the model lists drives in offset
// order while the tests speak of numbers. The fallback returns the first drive, so the model must
// hold at least one. Callers take the reference after the last transformation and use it while the
// model lives.
const VirtualLogicalDrive& driveOf(const VirtualArray& model, unsigned short number) {
    for (const VirtualLogicalDrive& drive : model.logicalDrives())
        if (drive.logicalDriveNumber() == number) return drive;
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value must still
    // be returned below.
    ADD_FAILURE() << "no logical drive " << number;
    return *model.logicalDrives().begin();
}

// Keeps the order of the list, which lets the same helper check both the offset order of a model
// and the write order of a schedule.
std::vector<unsigned short> numbersOf(const VirtualArray::LogicalDriveList& drives) {
    std::vector<unsigned short> numbers;
    for (const VirtualLogicalDrive& drive : drives) numbers.push_back(drive.logicalDriveNumber());
    return numbers;
}

// The geometry a transformation must leave on one logical drive.
struct Geometry {
    // These fields are filled by position in the tables. The order differs from the
    // LogicalDriveSpec rows, which give offset and blocks per drive before the useable size; here
    // useable comes first and the offset last.
    const char* raid;
    unsigned short stripe;
    unsigned char parityGroups;
    unsigned char drivesForFaultTolerance;
    unsigned long long useable;
    // Expected values follow one pattern: the whole rows times the stripe, plus what is left over,
    // up to one stripe. With 1000 useable blocks, stripe 128 and 2 data drives, 3 rows hold 768,
    // the remaining 232 count as a full 128, and the result is 3 * 128 + 128 = 512.
    unsigned long long blocksPerDrive;
    unsigned long long offset;
};

// Uses EXPECT rather than ASSERT, so one wrong drive reports each of its differing fields in a
// single run. The drive number is added to the message because several drives are often checked in
// one test.
void expectGeometry(const VirtualLogicalDrive& drive, const Geometry& expected) {
    EXPECT_EQ(expected.raid, text(drive.raidLevel())) << "drive " << drive.logicalDriveNumber();
    EXPECT_EQ(expected.stripe, drive.stripeSize()) << "drive " << drive.logicalDriveNumber();
    EXPECT_EQ(expected.parityGroups, drive.parityGroupCount()) << "drive " << drive.logicalDriveNumber();
    EXPECT_EQ(expected.drivesForFaultTolerance, drive.drivesForFaultTolerance())
        << "drive " << drive.logicalDriveNumber();
    EXPECT_EQ(expected.useable, drive.useableBlocks()) << "drive " << drive.logicalDriveNumber();
    EXPECT_EQ(expected.blocksPerDrive, drive.blocksPerDrive()) << "drive " << drive.logicalDriveNumber();
    EXPECT_EQ(expected.offset, drive.offsetToData()) << "drive " << drive.logicalDriveNumber();
}

class ArrayModel : public ::testing::Test {
protected:
    // Runs anew for each test, since googletest builds a fresh fixture every time; a tree changed
    // by one test never reaches the next. The preferred stripes, 32 for RAID 5 and 64 for RAID 6,
    // differ so that mixing up the two levels shows.
    ArrayModel() {
        tree.offerLayouts({{LD::ATTR_VALUE_RAID_5, {16, 32, 64}, 32}, {LD::ATTR_VALUE_RAID_6, {64, 128}, 64}});
    }

    ArrayTree tree;
};

TEST_F(ArrayModel, ReadsDrivesSizesOffersAndLogicalDrivesInOffsetOrder) {
    tree.addArray(drives({0, 1, 2}), drives({5}), 100000, 2048);
    // The drives are added as 2, 0, 1 with offsets 1024, 0 and 512, so only sorting by offset
    // gives the expected 0, 1, 2.
    tree.addLogicalDrive({2, LD::ATTR_VALUE_RAID_5, 1024, 256, 512, 128, 1});
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_0, 0, 512, 1536, 128, 0});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 512, 512, 1024, 128, 1});
    VirtualArray model(tree.array);

    EXPECT_EQ(std::vector<unsigned short>({0, 1, 2}), numbersOf(model.logicalDrives()));
    EXPECT_TRUE(model.dataDriveMap() == drives({0, 1, 2}));
    EXPECT_TRUE(model.spareDriveMap() == drives({5}));
    EXPECT_EQ(100000u, model.totalBlocksPerPhysicalDrive());
    EXPECT_EQ(2048u, model.risBlocksPerPhysicalDrive());
    EXPECT_TRUE(model.raid5Supported());
    EXPECT_EQ(32u, model.raid5DefaultStripeSize());
    EXPECT_TRUE(model.raid6Supported());
    EXPECT_EQ(64u, model.raid6DefaultStripeSize());
    for (const VirtualLogicalDrive& drive : model.logicalDrives()) {
        EXPECT_TRUE(drive.driveMap() == drives({0, 1, 2})) << drive.logicalDriveNumber();
        // The count is 12 although the drive map holds three drives, so it cannot be derived from
        // the map.
        EXPECT_EQ(12u, drive.physicalDriveCount());
        // A freshly read drive must count as unchanged; otherwise an untouched array would have
        // drives to write.
        EXPECT_FALSE(drive.wasModified());
    }
    expectGeometry(driveOf(model, 1), {LD::ATTR_VALUE_RAID_5, 128, 0, 1, 1024, 512, 512});
    EXPECT_TRUE(model.isValid());
}

struct OfferCase {
    const char* what;
    const char* unitType;
    // False leaves out the call to offerLayouts altogether, which is a different tree from one
    // where the offers are present but empty. Both must read as no support and stripe 0.
    bool readerOffered;
    std::vector<LevelOffer> offers;
    bool raid5;
    // Zero stands both for a level that is not offered and for an offered level without a
    // preferred stripe, so the stripe alone does not tell whether the level is supported.
    unsigned short raid5Stripe;
    bool raid6;
    unsigned short raid6Stripe;
};

// Not derived from ArrayModel, because each case needs a tree of its own unit type and its own
// offers, whereas that fixture has already offered both levels.
class RaidOffers : public ::testing::TestWithParam<OfferCase> {};

TEST_P(RaidOffers, ComeFromTheUnitsReader) {
    const OfferCase& c = GetParam();
    ArrayTree tree(c.unitType);
    if (c.readerOffered) tree.offerLayouts(c.offers);
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    VirtualArray model(tree.array);
    EXPECT_EQ(c.raid5, model.raid5Supported()) << c.what;
    EXPECT_EQ(c.raid5Stripe, model.raid5DefaultStripeSize()) << c.what;
    EXPECT_EQ(c.raid6, model.raid6Supported()) << c.what;
    EXPECT_EQ(c.raid6Stripe, model.raid6DefaultStripeSize()) << c.what;
}

// The rows vary the order of the levels and mix in RAID 0, so the reader has to match levels by
// value and not by position. The tests are named by index because googletest allows only letters,
// digits and underscores in a name, and the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Units, RaidOffers,
    ::testing::Values(OfferCase{"controller",
                                AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                                true,
                                {{LD::ATTR_VALUE_RAID_5, {16, 32}, 16}, {LD::ATTR_VALUE_RAID_6, {32, 64}, 32}},
                                true,
                                16,
                                true,
                                32},
                      OfferCase{"storage system",
                                SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM,
                                true,
                                {{LD::ATTR_VALUE_RAID_6, {128}, 128}, {LD::ATTR_VALUE_RAID_5, {64}, 64}},
                                true,
                                64,
                                true,
                                128},
                      OfferCase{"RAID 5 alone",
                                AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                                true,
                                {{LD::ATTR_VALUE_RAID_0, {16}, 16}, {LD::ATTR_VALUE_RAID_5, {32}, 32}},
                                true,
                                32,
                                false,
                                0},
                      OfferCase{"no preferred stripe",
                                AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                                true,
                                {{LD::ATTR_VALUE_RAID_6, {32, 64}, 0}},
                                false,
                                0,
                                true,
                                0},
                      OfferCase{"empty tree", AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, true, {}, false, 0, false, 0},
                      OfferCase{"no reader", AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, false, {}, false, 0, false, 0}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ArrayModel, LogicalDriveWithoutGroupCountHasNoParityGroups) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    // Leaves out the last member of the spec, the group count, while the next drive sets it to 2.
    // The missing count must read as zero and not be taken from a neighbour.
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 256, 512, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_50, 256, 256, 512, 128, 2, 2});
    VirtualArray model(tree.array);
    EXPECT_EQ(0u, driveOf(model, 0).parityGroupCount());
    EXPECT_EQ(2u, driveOf(model, 1).parityGroupCount());
}

// Expanding arrays: each case on its own tree.
struct ExpandCase {
    const char* what;
    std::vector<unsigned int> data;
    std::vector<unsigned int> added;
    // When set, the size of a parity group stays fixed and the number of groups changes: 6 drives
    // in 2 groups make groups of 3, so 9 drives give 3 groups. When clear, the group count stays
    // and the drives must divide by it.
    bool growGroups;
    bool raid5Offered;
    // Counts only together with raid5Offered: the test body has no branch for RAID 6 alone, and
    // such a row would run without any offers.
    bool raid6Offered;
    std::vector<LogicalDriveSpec> before;
    // One entry for each entry of before, at the same index. The drive number is taken from
    // before, so the two lists must stay in step.
    std::vector<Geometry> after;
    bool valid;
};

// Lets the table rows hold plain numbers, which can be joined for the expected map after the
// expansion. Order does not matter and a repeated number sets the same position again.
PhysicalDriveMap mapOf(const std::vector<unsigned int>& numbers) {
    PhysicalDriveMap map(128u);
    for (unsigned int n : numbers) map.set(n, true);
    return map;
}

class Expansion : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(Expansion, RecomputesEveryLogicalDriveAndPacksThemFromBlockZero) {
    const ExpandCase& c = GetParam();
    ArrayTree tree;
    if (c.raid5Offered && c.raid6Offered)
        tree.offerLayouts({{LD::ATTR_VALUE_RAID_5, {16, 32}, 32}, {LD::ATTR_VALUE_RAID_6, {64}, 64}});
    else if (c.raid5Offered)
        tree.offerLayouts({{LD::ATTR_VALUE_RAID_5, {16, 32}, 32}});
    // One million blocks per drive is far more than any row needs, so a row expected to be invalid
    // is refused for its layout and not for lack of room.
    tree.addArray(mapOf(c.data), drives({}), 1000000, 2048);
    // A level change takes the level's stripe: the cache must hold the stripe migration.
    tree.transformationCache(1000000);
    for (const LogicalDriveSpec& spec : c.before) tree.addLogicalDrive(spec);
    VirtualArray model(tree.array);
    // Only the added drives are passed; the model joins them with those it already has, which the
    // comparison with the combined map below confirms.
    model.Expand(mapOf(c.added), c.growGroups);

    std::vector<unsigned int> all = c.data;
    all.insert(all.end(), c.added.begin(), c.added.end());
    EXPECT_TRUE(model.dataDriveMap() == mapOf(all)) << c.what;
    // An ASSERT, because the loop indexes both lists by the same counter and would read past the
    // end of before if a row had more results than drives.
    ASSERT_EQ(c.after.size(), c.before.size());
    for (size_t i = 0; i < c.after.size(); ++i) {
        const VirtualLogicalDrive& drive = driveOf(model, c.before[i].number);
        expectGeometry(drive, c.after[i]);
        // Each logical drive has to span the whole array, including drives whose geometry could
        // not be recomputed.
        EXPECT_TRUE(drive.driveMap() == mapOf(all)) << c.what;
    }
    EXPECT_EQ(c.valid, model.isValid()) << c.what;
}

// RAID 6 shows the part row best. Five drives leave 3 for data, so with stripe 64 a row holds 192
// blocks. 1000 blocks fill 5 rows, 960 blocks, and the last 40 fit on one strip: 5 * 64 + 40 =
// 360, not the 384 that rounding up to full rows would give. In the rows marked invalid the blocks
// per drive keep their old value.
INSTANTIATE_TEST_SUITE_P(
    WorkedCases, Expansion,
    ::testing::Values(
        // RAID 5 over 3 drives by one: D 2 -> 3, the second drive moves down.
        ExpandCase{
            "raid5",
            {0, 1, 2},
            {3},
            false,
            true,
            true,
            {{0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1}, {1, LD::ATTR_VALUE_RAID_5, 512, 384, 768, 128, 1}},
            {{LD::ATTR_VALUE_RAID_5, 128, 0, 1, 1000, 384, 0}, {LD::ATTR_VALUE_RAID_5, 128, 0, 1, 768, 256, 384}},
            true},
        // A two-drive mirror by one drive becomes RAID 5 with RAID 5's preferred stripe.
        ExpandCase{"raid1 to raid5",
                   {0, 1},
                   {2},
                   false,
                   true,
                   true,
                   {{0, LD::ATTR_VALUE_RAID_1, 0, 1000, 1000, 128, 1}},
                   {{LD::ATTR_VALUE_RAID_5, 32, 0, 1, 1000, 512, 0}},
                   true},
        // By two drives it stays a mirror: four drives, two data drives.
        ExpandCase{"raid1 stays",
                   {0, 1},
                   {2, 3},
                   false,
                   true,
                   true,
                   {{0, LD::ATTR_VALUE_RAID_1, 0, 1000, 1000, 128, 1}},
                   {{LD::ATTR_VALUE_RAID_1, 128, 0, 1, 1000, 512, 0}},
                   true},
        // RAID 1+0 to five drives becomes RAID 6 where the controller offers it.
        ExpandCase{"raid10 to raid6",
                   {0, 1, 2, 3},
                   {4},
                   false,
                   true,
                   true,
                   {{0, LD::ATTR_VALUE_RAID_10, 0, 512, 1000, 128, 2}},
                   {{LD::ATTR_VALUE_RAID_6, 64, 0, 2, 1000, 360, 0}},
                   true},
        // Without RAID 6 on offer it becomes RAID 5.
        ExpandCase{"raid10 to raid5",
                   {0, 1, 2, 3},
                   {4},
                   false,
                   true,
                   false,
                   {{0, LD::ATTR_VALUE_RAID_10, 0, 512, 1000, 128, 2}},
                   {{LD::ATTR_VALUE_RAID_5, 32, 0, 1, 1000, 256, 0}},
                   true},
        // RAID 50 of 2 groups of 3 by 3 drives, growing by whole groups: 3 groups, D = 6.
        ExpandCase{"raid50 grows a group",
                   {0, 1, 2, 3, 4, 5},
                   {6, 7, 8},
                   true,
                   true,
                   true,
                   {{0, LD::ATTR_VALUE_RAID_50, 0, 1536, 6000, 128, 2, 2}},
                   {{LD::ATTR_VALUE_RAID_50, 128, 3, 3, 6000, 1024, 0}},
                   true},
        // Without group growth 9 drives do not split into 2 groups: no data-drive count, and
        // the model refuses to be written rather than divide by it.
        ExpandCase{"raid50 without groups",
                   {0, 1, 2, 3, 4, 5},
                   {6, 7, 8},
                   false,
                   true,
                   true,
                   {{0, LD::ATTR_VALUE_RAID_50, 0, 1536, 6000, 128, 2, 2}},
                   {{LD::ATTR_VALUE_RAID_50, 128, 2, 2, 6000, 1536, 0}},
                   false},
        // A drive whose level knows no data-drive count cannot be laid out.
        ExpandCase{"raid1E",
                   {0, 1, 2},
                   {3},
                   false,
                   true,
                   true,
                   {{0, LD::ATTR_VALUE_RAID_1E, 0, 700, 1000, 128, 1}},
                   {{LD::ATTR_VALUE_RAID_1E, 128, 0, 1, 1000, 700, 0}},
                   false},
        // Growing by groups with no groups to divide by: nothing is divided, the model is refused.
        ExpandCase{"raid50 with no groups",
                   {0, 1, 2, 3, 4, 5},
                   {6, 7, 8},
                   true,
                   true,
                   true,
                   {{0, LD::ATTR_VALUE_RAID_50, 0, 1536, 6000, 128, 2, 0}},
                   {{LD::ATTR_VALUE_RAID_50, 128, 0, 9, 6000, 1536, 0}},
                   false}),
    [](const ::testing::TestParamInfo<ExpandCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ArrayModel, ReplaceKeepsEachGeometryAndTakesTheNewDrivesAndSpares) {
    tree.addArray(drives({0, 1, 2}), drives({5}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_0, 512, 256, 768, 128, 0});
    VirtualArray model(tree.array);
    // The new sets take the place of the old ones and are not added to them: spare 5 is gone
    // afterwards and the data drives are exactly 6, 7 and 8.
    model.Replace(drives({6, 7, 8}), drives({9, 10}));

    EXPECT_TRUE(model.dataDriveMap() == drives({6, 7, 8}));
    EXPECT_TRUE(model.spareDriveMap() == drives({9, 10}));
    expectGeometry(driveOf(model, 0), {LD::ATTR_VALUE_RAID_5, 128, 0, 1, 1000, 512, 0});
    expectGeometry(driveOf(model, 1), {LD::ATTR_VALUE_RAID_0, 128, 0, 0, 768, 256, 512});
    for (const VirtualLogicalDrive& drive : model.logicalDrives()) {
        EXPECT_TRUE(drive.driveMap() == drives({6, 7, 8}));
        // Only the drive map differs from what the controller has.
        EXPECT_TRUE(drive.wasModified());
    }
}

TEST_F(ArrayModel, ShrinkSpreadsEachDriveOverTheRemainingDrives) {
    tree.addArray(drives({0, 1, 2, 3}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 384, 1000, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 384, 256, 768, 128, 1});
    VirtualArray model(tree.array);
    // Three data drives become two. Drive 0 needs 4 rows of 256 for its 1000 blocks, 512 per drive
    // instead of 384, and drive 1 needs 3 rows for 768, so it starts at 512 and takes 384.
    model.Shrink(drives({3}), false);

    EXPECT_TRUE(model.dataDriveMap() == drives({0, 1, 2}));
    expectGeometry(driveOf(model, 0), {LD::ATTR_VALUE_RAID_5, 128, 0, 1, 1000, 512, 0});
    expectGeometry(driveOf(model, 1), {LD::ATTR_VALUE_RAID_5, 128, 0, 1, 768, 384, 512});
    EXPECT_TRUE(model.isValid());
}

TEST_F(ArrayModel, ShrinkByWholeParityGroups) {
    tree.addArray(drives({0, 1, 2, 3, 4, 5, 6, 7, 8}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_50, 0, 1024, 6000, 128, 3, 3});
    VirtualArray model(tree.array);
    // Nine drives in 3 groups make groups of 3, so taking three drives away removes exactly one
    // group. Of the 6000 blocks 5632 fill 11 rows of 512, and the other 368 need one more stripe:
    // 11 * 128 + 128 = 1536.
    model.Shrink(drives({6, 7, 8}), true);
    // 6 drives in 2 groups: D = 4, rows 46 leave a part row.
    expectGeometry(driveOf(model, 0), {LD::ATTR_VALUE_RAID_50, 128, 2, 2, 6000, 1536, 0});
    EXPECT_TRUE(model.isValid());
}

TEST_F(ArrayModel, MigratingTheMiddleDriveToFewerDataDrivesMovesTheNextOneUp) {
    tree.addArray(drives({0, 1, 2, 3}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 256, 768, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 256, 256, 768, 128, 1});
    tree.addLogicalDrive({2, LD::ATTR_VALUE_RAID_5, 512, 256, 768, 128, 1});
    VirtualArray model(tree.array);
    // RAID 10 on four drives has 2 data drives instead of 3, so 768 blocks take 3 rows and 384 per
    // drive. The next drive therefore starts at 256 + 384 = 640.
    model.Migrate(1, LD::ATTR_VALUE_RAID_10, 0, 128);

    expectGeometry(driveOf(model, 0), {LD::ATTR_VALUE_RAID_5, 128, 0, 1, 768, 256, 0});
    expectGeometry(driveOf(model, 1), {LD::ATTR_VALUE_RAID_10, 128, 0, 2, 768, 384, 256});
    expectGeometry(driveOf(model, 2), {LD::ATTR_VALUE_RAID_5, 128, 0, 1, 768, 256, 640});
    // The drive in front keeps its geometry and offset, so repacking the array must not mark it as
    // changed.
    EXPECT_FALSE(driveOf(model, 0).wasModified());
    EXPECT_TRUE(model.isValid());
}

TEST_F(ArrayModel, MigratingANumberNoDriveHasOnlyPacksTheDrives) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 900, 512, 1000, 128, 1});
    VirtualArray model(tree.array);
    // An unknown number is no error: no level or stripe changes, yet the packing still runs and
    // closes the gap between 512 and 900, moving drive 1 to 512.
    model.Migrate(7, LD::ATTR_VALUE_RAID_0, 0, 64);
    expectGeometry(driveOf(model, 0), {LD::ATTR_VALUE_RAID_5, 128, 0, 1, 1000, 512, 0});
    expectGeometry(driveOf(model, 1), {LD::ATTR_VALUE_RAID_5, 128, 0, 1, 1000, 512, 512});
}

struct ExtendCase {
    unsigned char sectors;
    unsigned long long requested;
    // The useable size after rounding down. It may be smaller than the request but is never larger
    // in these cases.
    unsigned long long stored;
    // Follows from the stored size, not from the requested one, with 2 data drives and stripe 128.
    unsigned long long blocksPerDrive;
};

class Extension : public ::testing::TestWithParam<ExtendCase> {};

TEST_P(Extension, RoundsToWholeCylindersBelowTheBootBoundary) {
    const ExtendCase& c = GetParam();
    ArrayTree tree;
    tree.addArray(drives({0, 1, 2}), drives({}), 2000000000ull, 2048);
    LogicalDriveSpec spec{3, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1};
    // Set by name because the rows of the other tests leave this member at its default; the size
    // of a cylinder depends on it.
    spec.sectors = c.sectors;
    tree.addLogicalDrive(spec);
    VirtualArray model(tree.array);
    model.Extend(3, c.requested);
    expectGeometry(driveOf(model, 3), {LD::ATTR_VALUE_RAID_5, 128, 0, 1, c.stored, c.blocksPerDrive, 0});
}

// With 255 heads and 63 sectors a cylinder has 16065 blocks; 20000000 holds 1244 of them, 19984860
// blocks. The second size is exactly 65535 cylinders and stays as it is; its last part row has
// only 63 blocks, giving 4112577 * 128 + 63 = 526409919. With 32 sectors a cylinder has 8160
// blocks and 2450 fit. With 16 sectors the request is stored unchanged.
INSTANTIATE_TEST_SUITE_P(Sizes, Extension,
                         ::testing::Values(ExtendCase{63, 20000000, 19984860, 9992448},
                                           ExtendCase{63, 1052819775, 1052819775, 526409919},
                                           ExtendCase{32, 20000000, 19992000, 9996032},
                                           ExtendCase{16, 20000000, 20000000, 10000000}));

// There is no last drive to measure and nothing to write, so the validity check and the schedule
// both have to cope with an empty list.
TEST_F(ArrayModel, ArrayWithoutLogicalDrivesIsValid) {
    tree.addArray(drives({0, 1}), drives({}), 100000, 2048);
    VirtualArray model(tree.array);
    EXPECT_TRUE(model.logicalDrives().empty());
    EXPECT_TRUE(model.isValid());
    EXPECT_TRUE(model.scheduledLogicalDrives().empty());
}

struct FitCase {
    unsigned long long total;
    unsigned int ris;
    // The last drive starts at block 1000, so it ends at 1000 plus this value, and that end is
    // compared with total minus ris.
    unsigned long long lastBlocks;
    bool fits;
};

class ArrayFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ArrayFit, TheDriveThatStartsLastMustEndInsideTheUsableBlocks) {
    const FitCase& c = GetParam();
    ArrayTree tree;
    tree.addArray(drives({0, 1}), drives({}), c.total, c.ris);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_0, 0, 1000, 2000, 100, 0});
    // The useable size is twice the blocks per drive because RAID 0 on two drives has two data
    // drives; this keeps the spec consistent for each row.
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_0, 1000, c.lastBlocks, 2 * c.lastBlocks, 100, 0});
    VirtualArray model(tree.array);
    LoggedLines log;
    EXPECT_EQ(c.fits, model.isValid());
    // Checks the message in both directions: it must appear when the drives do not fit and must be
    // absent when they do.
    EXPECT_EQ(!c.fits, log.contains("Logical drives do not fit on array"));
}

// The last row guards the subtraction. 1000 minus 2000 in unsigned arithmetic would wrap to a huge
// number, and a drive ending at 1001 would then seem to fit.
INSTANTIATE_TEST_SUITE_P(Ends, ArrayFit,
                         ::testing::Values(FitCase{10000, 2000, 7000, true},   // ends exactly at 8000
                                           FitCase{10000, 2000, 7001, false},  // one block further
                                           FitCase{10000, 0, 9000, true},
                                           // Reserved blocks beyond the drive leave no room.
                                           FitCase{1000, 2000, 1, false}));

// Validity of the changed logical drives, as the controller's rules and the cache allow.
TEST_F(ArrayModel, GroupedLevelsNeedAGroupCountTheDrivesSuit) {
    tree.addArray(drives({0, 1, 2, 3, 4, 5}), drives({}), 100000, 2048);
    // The group count is given as zero for a level that needs one. Six drives would divide into
    // groups, so the missing count is the only thing wrong with this drive.
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_50, 0, 1536, 6000, 128, 2, 0});
    VirtualArray model(tree.array);
    LoggedLines log;
    // The drive logs the precise reason and the array adds its own line further down, so a refusal
    // can be traced from the array to the rule that caused it.
    EXPECT_FALSE(model.logicalDrives().begin()->isValid());
    EXPECT_TRUE(log.contains("The parity group count is not valid for this volume"));
    EXPECT_FALSE(model.isValid());
    EXPECT_TRUE(log.contains("Logical drive is not valid"));
}

TEST_F(ArrayModel, UngroupedLevelIgnoresAMissingGroupCount) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    VirtualArray model(tree.array);
    EXPECT_TRUE(model.logicalDrives().begin()->isValid());
}

struct MigrationCase {
    const char* raid;
    unsigned short stripe;
    // In blocks. It has to reach the least common multiple of the old and the new full stripe,
    // where a full stripe is the stripe size times the number of data drives.
    unsigned int cache;
    const char* refusal;  // null: valid
};

class StripeMigration : public ::testing::TestWithParam<MigrationCase> {};

// RAID 5 over 3 drives, stripe 128: a full stripe of 256 blocks.
TEST_P(StripeMigration, NeedsTheCacheToHoldBothFullStripes) {
    const MigrationCase& c = GetParam();
    ArrayTree tree;
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    tree.transformationCache(c.cache);
    VirtualArray model(tree.array);
    model.Migrate(0, c.raid, 0, c.stripe);
    // Set up after the migration and before isValid, the call expected to log the refusal.
    LoggedLines log;
    EXPECT_EQ(c.refusal == nullptr, model.isValid()) << c.raid << " " << c.stripe << " cache " << c.cache;
    if (c.refusal != nullptr) {
        EXPECT_TRUE(log.contains(c.refusal));
    }
}

// The pairs 512 and 511, 768 and 767 pin the limit to the block. The rows with a zero stripe or
// RAID 1E have a large cache, so the cache cannot be what refuses them, and RAID 1E with stripe
// 128 shows that the zero check applies even when the stripe stays the same.
INSTANTIATE_TEST_SUITE_P(
    Caches, StripeMigration,
    ::testing::Values(
        MigrationCase{LD::ATTR_VALUE_RAID_5, 256, 512, nullptr},  // lcm(256, 512) = 512
        MigrationCase{LD::ATTR_VALUE_RAID_5, 256, 511, "Stripe size migration not possible due to cache size"},
        MigrationCase{LD::ATTR_VALUE_RAID_0, 64, 768, nullptr},  // lcm(256, 192) = 768
        MigrationCase{LD::ATTR_VALUE_RAID_0, 64, 767, "Stripe size migration not possible due to cache size"},
        // The same stripe needs no cache.
        MigrationCase{LD::ATTR_VALUE_RAID_0, 128, 0, nullptr},
        // Nothing to lay out or to take a multiple of.
        MigrationCase{LD::ATTR_VALUE_RAID_5, 0, 100000, "The stripe size or data drive count of this volume is zero"},
        MigrationCase{LD::ATTR_VALUE_RAID_1E, 128, 100000,
                      "The stripe size or data drive count of this volume is zero"},
        MigrationCase{LD::ATTR_VALUE_RAID_1E, 64, 100000,
                      "The stripe size or data drive count of this volume is zero"}));

TEST(ArrayModelInAStorageSystem, TakesTheCacheOfTheControllerBesideTheArray) {
    ArrayTree tree(SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    VirtualArray model(tree.array);
    model.Migrate(0, LD::ATTR_VALUE_RAID_5, 0, 256);
    // No cache has been set yet, and the move from stripe 128 to 256 needs 512 blocks, the least
    // common multiple of 256 and 512.
    EXPECT_FALSE(model.isValid());
    // Changed after the model was built and migrated, yet the next isValid sees it: the cache is
    // looked up at each check and not stored when the array is read.
    tree.transformationCache(512);
    EXPECT_TRUE(model.isValid());
    EXPECT_EQ(12u, model.logicalDrives().begin()->physicalDriveCount());
}

TEST_F(ArrayModel, StripeMigrationFromALevelWithoutDataDrivesTakesNoMultipleOfZero) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_1E, 0, 700, 1000, 128, 1});
    tree.transformationCache(100000);
    VirtualArray model(tree.array);
    // Here the zero is on the old side: RAID 1E has no data-drive count while RAID 5 at stripe 64
    // is a sound target. The check has to cover the original full stripe as well as the new one.
    model.Migrate(0, LD::ATTR_VALUE_RAID_5, 0, 64);
    LoggedLines log;
    EXPECT_FALSE(model.isValid());
    EXPECT_TRUE(log.contains("The stripe size or data drive count of this volume is zero"));
}

TEST_F(ArrayModel, ZeroSectorsPerTrackAreRefused) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    LogicalDriveSpec spec{0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1};
    // The drive is otherwise well formed and untouched by any transformation, so this rule applies
    // to the array as read.
    spec.sectors = 0;
    tree.addLogicalDrive(spec);
    VirtualArray model(tree.array);
    LoggedLines log;
    EXPECT_FALSE(model.isValid());
    EXPECT_TRUE(log.contains("The sectors per track of this volume are zero"));
}

// Two RAID 5 drives on 4 drives; the first grows, the second moves up.
class OffsetIncrease : public ArrayModel {
protected:
    OffsetIncrease() {
        tree.addArray(drives({0, 1, 2, 3}), drives({}), 100000, 2048);
        // With 3 data drives a row holds 384 blocks, so 768 blocks take 2 rows and 256 per drive.
        // The two drives lie back to back, and any growth of the first pushes the second up.
        tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 256, 768, 128, 1});
        tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 256, 256, 768, 128, 1});
    }
};

TEST_F(OffsetIncrease, MovingUpOverTheOldExtentOnMoreDataDrivesIsRefused) {
    VirtualArray model(tree.array);
    model.Migrate(0, LD::ATTR_VALUE_RAID_10, 0, 128);  // 384 blocks per drive
    model.Migrate(1, LD::ATTR_VALUE_RAID_0, 0, 128);   // D 3 -> 4, starts at 384
    const VirtualLogicalDrive& moved = driveOf(model, 1);
    EXPECT_EQ(384u, moved.offsetToData());
    // The old extent of drive 1 is blocks 256 to 511 and the new one starts at 384, so the two
    // share blocks 384 to 511. Sharing alone is allowed; together with the rise from 3 to 4 data
    // drives it is refused.
    EXPECT_TRUE(moved.hasOverlapWithOriginalConfiguration());
    EXPECT_FALSE(moved.isValidIncreaseInOffsetToData());
    LoggedLines log;
    EXPECT_FALSE(model.isValid());
    EXPECT_TRUE(log.contains("Not a valid increase in offset"));
}

TEST_F(OffsetIncrease, MovingUpOverTheOldExtentOnTheSameDataDrivesIsValid) {
    VirtualArray model(tree.array);
    model.Migrate(0, LD::ATTR_VALUE_RAID_10, 0, 128);
    // Only the offset of drive 1 changes, from 256 to 384. It stays RAID 5 with 3 data drives,
    // which makes the overlap acceptable.
    const VirtualLogicalDrive& moved = driveOf(model, 1);
    EXPECT_TRUE(moved.hasOverlapWithOriginalConfiguration());
    EXPECT_TRUE(moved.isValidIncreaseInOffsetToData());
    EXPECT_TRUE(model.isValid());
}

TEST_F(OffsetIncrease, MovingUpPastTheOldExtentOnMoreDataDrivesIsValid) {
    VirtualArray model(tree.array);
    // 42 rows of 384 hold 16128 blocks and the remaining 192 need one more stripe, so the drive
    // takes 42 * 128 + 128 = 5504. That puts drive 1 beyond block 511, where its old extent ended.
    model.Extend(0, 16320);                           // 5,504 blocks per drive
    model.Migrate(1, LD::ATTR_VALUE_RAID_0, 0, 128);  // starts at 5,504
    const VirtualLogicalDrive& moved = driveOf(model, 1);
    EXPECT_EQ(5504u, moved.offsetToData());
    EXPECT_FALSE(moved.hasOverlapWithOriginalConfiguration());
    EXPECT_TRUE(moved.isValidIncreaseInOffsetToData());
    EXPECT_TRUE(model.isValid());
}

TEST_F(ArrayModel, AnOffsetBeyondThirtyTwoBitsIsRefused) {
    // Twenty thousand million blocks leave ample room for both drives, so the refusal can only
    // come from the size of the offset.
    tree.addArray(drives({0}), drives({}), 20000000000ull, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_0, 0, 5000000000ull, 5000000000ull, 128, 0});
    // This offset, 4294963200, still fits into 32 bits, so the array as read does not break the
    // rule. Packing behind drive 0 moves the start to 5000000000, above the limit of 4294967295.
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_0, 0xFFFFF000ull, 4096, 4096, 128, 0});
    VirtualArray model(tree.array);
    model.Extend(1, 8192);
    EXPECT_EQ(5000000000ull, driveOf(model, 1).offsetToData());
    LoggedLines log;
    EXPECT_FALSE(model.isValid());
    EXPECT_TRUE(log.contains("The offset to data of this volume does not fit"));
}

TEST_F(ArrayModel, ImagesCompareByNumberAlone) {
    tree.addArray(drives({0, 1, 2, 3}), drives({}), 100000, 2048);
    DevicePtr first = tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 256, 768, 128, 1});
    DevicePtr second = tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 256, 256, 768, 128, 1});
    VirtualArray model(tree.array);
    model.Migrate(0, LD::ATTR_VALUE_RAID_10, 0, 64);
    // The migrated drive differs from the image of its device in level, stripe and blocks per
    // drive, and still compares equal. Equality finds the same drive and says nothing about
    // whether it changed; wasModified answers that.
    EXPECT_TRUE(driveOf(model, 0) == VirtualLogicalDrive(first));
    EXPECT_FALSE(driveOf(model, 0) == VirtualLogicalDrive(second));
}

// The order in which changed logical drives are written.
TEST_F(OffsetIncrease, ADriveGrowingIntoItsNeighboursSpaceWaitsUntilTheNeighbourMoved) {
    VirtualArray model(tree.array);
    model.Migrate(0, LD::ATTR_VALUE_RAID_10, 0, 128);
    // Drive 0 will cover blocks 0 to 383, which reaches into the old extent of drive 1 at 256 to
    // 511. Drive 1 goes first, to 384 to 639, and may overlap its own old extent.
    const VirtualArray::LogicalDriveList order = model.scheduledLogicalDrives();
    EXPECT_EQ(std::vector<unsigned short>({1, 0}), numbersOf(order));
    // Each written drive now holds its new extent in the model.
    for (const VirtualLogicalDrive& drive : model.logicalDrives()) {
        // Scheduling is not a plain query: it overwrites the original extents in the model as it
        // goes, because each next choice depends on where the drives already written now lie.
        EXPECT_EQ(drive.offsetToData(), drive.originalOffsetToData());
        EXPECT_EQ(drive.blocksPerDrive(), drive.originalBlocksPerDrive());
    }
}

TEST_F(ArrayModel, DrivesThatShrinkAreWrittenFromTheFirst) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 512, 384, 768, 128, 1});
    tree.addLogicalDrive({2, LD::ATTR_VALUE_RAID_5, 896, 384, 768, 128, 1});
    VirtualArray model(tree.array);
    // The new extents start at 0, 384 and 640. Drive 1 at 384 still touches the old extent of
    // drive 0, which ended at 511, and drive 2 at 640 touches the old extent of drive 1, which
    // ended at 895, so each waits for the one before it.
    model.Expand(drives({3}), false);
    EXPECT_EQ(std::vector<unsigned short>({0, 1, 2}), numbersOf(model.scheduledLogicalDrives()));
}

TEST_F(ArrayModel, UnchangedDrivesAreNotScheduled) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 512, 384, 768, 128, 1});
    tree.addLogicalDrive({2, LD::ATTR_VALUE_RAID_5, 896, 384, 768, 128, 1});
    VirtualArray model(tree.array);
    // Only the last drive grows, so nothing behind it has to move, and packing gives the other two
    // the offsets 0 and 512 they already had.
    model.Extend(2, 8160);
    EXPECT_EQ(std::vector<unsigned short>({2}), numbersOf(model.scheduledLogicalDrives()));
}

// A neighbour reported with no blocks seems to reach to the end of the drives: the drive
// after it can never be written, and the schedule stops instead of looping.
TEST_F(ArrayModel, AScheduleInWhichEveryDriveIsBlockedEnds) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 0, 0, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 10, 512, 1000, 128, 1});
    VirtualArray model(tree.array);
    model.Extend(1, 8160);
    // A valid model does not promise a complete schedule. A caller that needs each change written
    // has to compare the schedule with the modified drives, since an empty list also means that
    // nothing changed.
    EXPECT_TRUE(model.isValid());
    EXPECT_TRUE(model.scheduledLogicalDrives().empty());
}

}  // namespace virtualarray_test
