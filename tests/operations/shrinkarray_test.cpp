// Shrinking an array: the ways and drive counts its capability tree offers, the reasons it is
// refused, and the change records written for the drives that remain.
#include <gtest/gtest.h>

#include "core/deviceassociation.h"
#include "operations/writeshrinkarray.h"
#include "tests/operations/transformation_tree.h"

namespace shrinkarray_test {

using namespace TransformationTesting;
using Operations::WriteShrinkArray;
namespace CM = Interface::ConfigMod::Array;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
const char* const SHRINK_TYPE = CM::ATTR_NAME_SHRINK_TYPE;
const char* const kKeepGroups = CM::ATTR_VALUE_SHRINK_TYPE_ORIGINAL;
const char* const kRemoveGroups = CM::ATTR_VALUE_SHRINK_TYPE_REMOVE_PARITY_GROUPS;
// The usable share is 97,952 blocks, the size and the reserve that arrayOf hands to addArray. The
// RAID 0 cases set their totals one block over a multiple of it: 3 * 97,952 + 1 = 293,857 blocks
// no longer fit on three drives and need a fourth.
const unsigned long long kUsablePerDrive = 100000 - 2048;

// The ids follow the drive numbers from PD0, so a count of 4 gives PD0 to PD3 and a count of 0
// gives an empty list. The offers in the table expect the drives in this same order.
std::vector<std::string> idsUpTo(unsigned int count) {
    std::vector<std::string> ids;
    for (unsigned int n = 0; n < count; ++n) ids.push_back("PD" + std::to_string(n));
    return ids;
}

// Each test builds its array with arrayOf first, because filterReason and shrink both work on
// tree.array.
class ShrinkArray : public TransformableArray {
protected:
    // An array of drives 0 to count - 1, linked to them as discovery links them, holding the
    // logical drives; `totalBlocks` is what the reader publishes as each one's total.
    void arrayOf(unsigned int count, const std::vector<LogicalDriveSpec>& logicalDrives,
                 unsigned long long totalBlocks = 1000) {
        PhysicalDriveMap data(128);
        for (unsigned int n = 0; n < count; ++n) data.set(n, true);
        LogicalDriveMap numbers;
        // The array is given its logical drive numbers as a map when it is added, so they are
        // collected before addArray; the logical drives themselves follow at the end. Two specs
        // with the same number would leave just one bit set.
        for (const LogicalDriveSpec& spec : logicalDrives) numbers.set(spec.number, true);
        tree.addArray(data, PhysicalDriveMap(128), 100000, 2048, numbers);
        publish(*tree.array, A::ATTR_NAME_STATUS, Common::string(A::ATTR_VALUE_STATUS_OK));
        publish(*tree.array, A::ATTR_NAME_INTERFACE, Common::string("SAS"));
        Common::shared_ptr<Core::DeviceAssociation> members(new Core::DeviceAssociation(A::ASSOCIATION_DATA_DRIVE));
        for (unsigned int n = 0; n < count; ++n)
            members->receive(physicalDrive(n, PD::ATTR_VALUE_DRIVE_TYPE_DATA, 100000));
        tree.array->receive(members);
        // The published total is independent of the block count in the spec. A test that gives no
        // total publishes 1000 even for a logical drive whose spec says 30,720.
        for (const LogicalDriveSpec& spec : logicalDrives)
            publish(*tree.addLogicalDrive(spec), LD::ATTR_NAME_TOTAL_BLOCKS, totalBlocks);
    }
    // An empty string means the filter accepts the array; otherwise this is the reason it gives.
    std::string filterReason() { return reasonOf(WriteShrinkArray().pFilter()->apply(tree.array)); }
    // A new operation is made for each call, so arguments set by one call cannot carry over into
    // the next one on the same fixture.
    Core::OperationReturn shrink(const Arguments& arguments) {
        return perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteShrinkArray()), arguments);
    }
};

// The fields after the level are start, blocks on each drive, total blocks, stripe size, parity
// drives and parity groups. The number is 0 for each spec made here, so a caller with several
// levels has to renumber them. A group count of -1 stands for none.
LogicalDriveSpec level(const char* raid, int parityGroups = -1) {
    return {0, raid, 0, 1000, 1000, 128, 1, parityGroups};
}

// An empty list of offers also means that the array must be refused because it has reached its
// minimum of drives.
struct TreeCase {
    const char* what;
    unsigned int drives;
    std::vector<const char*> levels;
    int parityGroups;
    bool multipleGroups;
    unsigned long long totalBlocks;
    std::vector<Offer> offers;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// its raw bytes.
void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.what; }

// The second number of an offer is the most drives that may go; the first and third are the step.
// RAID 50 on twelve drives in three groups of four can give one drive from each group, so 3, or
// one whole group, so 4. In four groups of three no group can spare a drive, but one or two groups
// can go: 3 or 6. A largest count of 0 is still an offer, not a refusal.
const std::vector<TreeCase> kTreeCases = {
    {"RAID 5 on four drives that fits on three",
     4,
     {LD::ATTR_VALUE_RAID_5},
     -1,
     true,
     1000,
     {{kKeepGroups, true, "1", "1", "1", idsUpTo(4)}}},
    {"RAID 1 and RAID 5 on four drives: steps of two, none left to take",
     4,
     {LD::ATTR_VALUE_RAID_1, LD::ATTR_VALUE_RAID_5},
     -1,
     true,
     1000,
     {{kKeepGroups, true, "2", "0", "2", idsUpTo(4)}}},
    {"RAID 5 on three drives", 3, {LD::ATTR_VALUE_RAID_5}, -1, true, 1000, {}},
    {"RAID 6 on five drives",
     5,
     {LD::ATTR_VALUE_RAID_6},
     -1,
     true,
     1000,
     {{kKeepGroups, true, "1", "1", "1", idsUpTo(5)}}},
    {"RAID 1+0 on six drives",
     6,
     {LD::ATTR_VALUE_RAID_10},
     -1,
     true,
     1000,
     {{kKeepGroups, true, "2", "4", "2", idsUpTo(6)}}},
    {"RAID 50 of three groups on twelve drives",
     12,
     {LD::ATTR_VALUE_RAID_50},
     3,
     true,
     1000,
     {{kKeepGroups, true, "3", "3", "3", idsUpTo(12)}, {kRemoveGroups, false, "4", "4", "4", idsUpTo(12)}}},
    {"the same on a controller without multiple parity groups",
     12,
     {LD::ATTR_VALUE_RAID_50},
     3,
     false,
     1000,
     {{kKeepGroups, true, "3", "3", "3", idsUpTo(12)}}},
    {"RAID 50 whose groups are too small to give drives: only whole groups go",
     12,
     {LD::ATTR_VALUE_RAID_50},
     4,
     true,
     1000,
     {{kRemoveGroups, true, "3", "6", "3", idsUpTo(12)}}},
    {"RAID 60 of two groups on ten drives: two groups must stay",
     10,
     {LD::ATTR_VALUE_RAID_60},
     2,
     true,
     1000,
     {{kKeepGroups, true, "2", "2", "2", idsUpTo(10)}}},
    {"RAID 1E", 4, {LD::ATTR_VALUE_RAID_1E}, -1, true, 1000, {}},
    {"RAID 50 without a parity group count", 6, {LD::ATTR_VALUE_RAID_50}, -1, true, 1000, {}},
    {"RAID 50 with more groups than drives", 6, {LD::ATTR_VALUE_RAID_50}, 7, true, 1000, {}},
    {"RAID 0 on six drives whose data need four",
     6,
     {LD::ATTR_VALUE_RAID_0},
     -1,
     true,
     3 * kUsablePerDrive + 1,
     {{kKeepGroups, true, "1", "2", "1", idsUpTo(6)}}},
    {"RAID 0 on six drives whose data need six", 6, {LD::ATTR_VALUE_RAID_0}, -1, true, 5 * kUsablePerDrive + 1, {}},
};

// ShrinkArray already brings the GoogleTest base class, so only the parameter interface is added
// here; TestWithParam would bring that base in a second time.
class ShrinkTree : public ShrinkArray, public ::testing::WithParamInterface<TreeCase> {};

// The capability tree and the filter are asked separately and must agree: where the tree has no
// offers, both give the same reason, and where it has some, neither gives one.
TEST_P(ShrinkTree, OffersTheWaysAndDriveCountsTheLogicalDrivesAllow) {
    const TreeCase& c = GetParam();
    privateText(*tree.controllerPtr, AC::ATTR_NAME_MPG_SUPPORTED,
                c.multipleGroups ? AC::ATTR_VALUE_MPG_SUPPORTED_TRUE : AC::ATTR_VALUE_MPG_SUPPORTED_FALSE);
    std::vector<LogicalDriveSpec> specs;
    for (const char* raid : c.levels) {
        specs.push_back(level(raid, c.parityGroups));
        // The number is the position in the list, taken after the push: 0 for the first level, 1
        // for the second.
        specs.back().number = static_cast<unsigned short>(specs.size() - 1);
    }
    arrayOf(c.drives, specs, c.totalBlocks);
    const CapabilityPtr root = WriteShrinkArray().getCapabilityPtr(tree.array);
    EXPECT_EQ(c.offers, offersOf(root, SHRINK_TYPE));
    const std::string refused =
        c.offers.empty() ? Reason::ATTR_VALUE_UNAVAILABLE_REASON_MINIMUM_PHYSICAL_DRIVES_REACHED : "";
    EXPECT_EQ(refused, reasonOf(*root));
    EXPECT_EQ(refused, filterReason());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShrinkTree, ::testing::ValuesIn(kTreeCases));

// The array is accepted first and only the controller's flag changes in between, so the refusal
// can come from nothing but that flag.
TEST_F(ShrinkArray, IsRefusedByTheRuleTheArrayTransformationsShare) {
    arrayOf(4, {level(LD::ATTR_VALUE_RAID_5)});
    EXPECT_EQ("", filterReason());
    privateText(*tree.controllerPtr, AC::ATTR_NAME_ACE_SUPPORTED, AC::ATTR_VALUE_ACE_SUPPORTED_FALSE);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ACE_NOT_SUPPORTED, filterReason());
}

// The reason expected is the unknown one, not the one for an array at its minimum of drives.
TEST_F(ShrinkArray, AnArrayWithoutLogicalDrivesIsRefusedFirst) {
    arrayOf(4, {});
    tree.transformationCache(0);
    EXPECT_EQ(KReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN, filterReason());
}

class ShrinkTwoLogicalDrives : public ShrinkArray {
protected:
    // Four drives: RAID 5 of 30,720 blocks (10,240 on each drive, three data drives) and behind
    // it RAID 0 of 20,480 (5,120 on each).
    void SetUp() override {
        arrayOf(4, {{0, LD::ATTR_VALUE_RAID_5, 0, 10240, 30720, 128, 1},
                    {1, LD::ATTR_VALUE_RAID_0, 10240, 5120, 20480, 128, 0}});
    }
};

// Over two data drives the RAID 5 logical drive needs 30,720 / 2 = 15,360 blocks on each drive
// instead of 10,240. That reaches over the old start of RAID 0 at 10,240, so RAID 0 has to be
// moved before RAID 5 is written, or its data would be overwritten.
TEST_F(ShrinkTwoLogicalDrives, TheLogicalDriveBehindMovesUpFirstThenTheFirstSpreadsOverTheDrivesLeft) {
    const Core::OperationReturn result = shrink({{SHRINK_TYPE, kKeepGroups}, {UNIQUE_ID, "PD3"}});
    ASSERT_TRUE(result);
    const std::vector<SentBmicRequest> changes = sentWith(0x54);
    ASSERT_EQ(2u, changes.size());
    EXPECT_EQ(1u, changes[0].unit) << "written first: the first logical drive grows into its old space";
    EXPECT_EQ(0u, changes[1].unit);
    for (const SentBmicRequest& change : changes) {
        // The drive map runs over 16 bytes from byte 98, one bit for each of 128 drives. 0x07 sets
        // bits 0 to 2, and the next two checks cover the other 15 bytes.
        EXPECT_EQ(0x07u, field(change.bytes, 98, 1)) << "drives 0 to 2 remain";
        EXPECT_EQ(0u, field(change.bytes, 99, 8));
        EXPECT_EQ(0u, field(change.bytes, 107, 7));
        EXPECT_EQ(3u, field(change.bytes, 10, 2));
    }
    // RAID 0 over three drives: 160 stripes in 54 rows of 128 blocks; it starts where the RAID 5
    // logical drive, 120 rows of two data drives, now ends.
    EXPECT_EQ(15360u, field(changes[0].bytes, 66, 4));
    EXPECT_EQ(0u, field(changes[0].bytes, 12, 2));
    EXPECT_EQ(0u, field(changes[1].bytes, 66, 4));
    EXPECT_EQ(3u, field(changes[1].bytes, 12, 2));
    EXPECT_EQ(1u, field(changes[1].bytes, 14, 2)) << "one drive's worth of parity";
    // Sense requests may go only to the two units that exist. The loop also passes if none were
    // sent.
    for (const SentBmicRequest& sense : sentWith(0x50)) EXPECT_LT(sense.unit, 2u);
}

// The shrink type is given, so no argument is missing: an empty choice of drives counts as success
// and sends no request at all.
TEST_F(ShrinkTwoLogicalDrives, WithoutDrivesNamedNothingChanges) {
    EXPECT_TRUE(shrink({{SHRINK_TYPE, kKeepGroups}}));
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

// Each drive is named by its own UNIQUE_ID argument. Taking three of the four leaves one, which
// could carry RAID 0 but not RAID 5, and the one level that fails stops the change for both.
TEST_F(ShrinkTwoLogicalDrives, ALevelTheDrivesLeftCannotHoldIsRefusedUnsent) {
    const Core::OperationReturn result =
        shrink({{SHRINK_TYPE, kKeepGroups}, {UNIQUE_ID, "PD1"}, {UNIQUE_ID, "PD2"}, {UNIQUE_ID, "PD3"}});
    EXPECT_EQ(OR::ATTR_VALUE_STATUS_FAILURE, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

// 120,000 blocks are 938 stripes of 128, or 469 rows on two drives, hence 60,032. One drive would
// have to hold all 120,000 but has 97,952 usable.
TEST_F(ShrinkArray, DataThatNoLongerFitsIsRefusedUnsent) {
    // RAID 0 of 120,000 blocks: 60,032 on each of two drives, more than one drive holds.
    arrayOf(2, {{0, LD::ATTR_VALUE_RAID_0, 0, 60032, 120000, 128, 0}});
    const Core::OperationReturn result = shrink({{SHRINK_TYPE, kKeepGroups}, {UNIQUE_ID, "PD1"}});
    EXPECT_EQ(OR::ATTR_VALUE_STATUS_FAILURE, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

struct ArgumentCase {
    const char* what;
    Arguments arguments;
    const char* status;
    const char* argument;
};

// In the third case the shrink type is missing and the drive is unknown as well; the result names
// the drive, so the later finding replaces the earlier one.
const ArgumentCase kArgumentCases[] = {
    {"no shrink type", {{UNIQUE_ID, "PD3"}}, OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, SHRINK_TYPE},
    {"a drive that is not there",
     {{SHRINK_TYPE, kKeepGroups}, {UNIQUE_ID, "PD9"}},
     OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
     UNIQUE_ID},
    {"both: the last problem stands", {{UNIQUE_ID, "PD9"}}, OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, UNIQUE_ID},
    {"a device that is no physical drive",
     {{SHRINK_TYPE, kKeepGroups}, {UNIQUE_ID, "A-SELF"}},
     OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
     UNIQUE_ID},
};

TEST_F(ShrinkTwoLogicalDrives, ArgumentProblemsSendNothing) {
    // The array takes this id so that the last case names a device that does exist but is of the
    // wrong kind; without it that case would only repeat the one for an absent drive.
    publish(*tree.array, UNIQUE_ID, Common::string("A-SELF"));
    for (const ArgumentCase& c : kArgumentCases) {
        SCOPED_TRACE(c.what);
        const Core::OperationReturn result = shrink(c.arguments);
        EXPECT_EQ(c.status, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
        EXPECT_EQ(c.argument, text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)));
    }
    // One check after the loop covers all the cases, since a request sent by any of them would
    // still be in the script.
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

// Eight drives remain as two groups of four, so the data drives fall from nine to six and the
// parity drives from three to two.
TEST_F(ShrinkArray, RemovingParityGroupsWritesTheGroupsLeft) {
    // RAID 50 of three groups of four drives, 61,440 blocks: 9 data drives, 6,912 on each drive
    // with a partial row.
    arrayOf(12, {{0, LD::ATTR_VALUE_RAID_50, 0, 6912, 61440, 128, 3, 3}});
    ASSERT_TRUE(shrink({{SHRINK_TYPE, kRemoveGroups},
                        {UNIQUE_ID, "PD8"},
                        {UNIQUE_ID, "PD9"},
                        {UNIQUE_ID, "PD10"},
                        {UNIQUE_ID, "PD11"}}));
    const std::vector<SentBmicRequest> changes = sentWith(0x54);
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(0xFFu, field(changes[0].bytes, 98, 1)) << "drives 0 to 7";
    EXPECT_EQ(0u, field(changes[0].bytes, 99, 1));
    EXPECT_EQ(2u, field(changes[0].bytes, 29, 1)) << "two parity groups";
    EXPECT_EQ(7u, field(changes[0].bytes, 6, 1));
    EXPECT_EQ(2u, field(changes[0].bytes, 14, 2)) << "one parity drive per group";
}

// The same array as in the test before, but the group count stays at three and each group shrinks
// from four drives to three. Nine drives remain, six of them for data, and the parity stays at
// three drives.
TEST_F(ShrinkArray, KeepingTheGroupsTakesADriveFromEach) {
    arrayOf(12, {{0, LD::ATTR_VALUE_RAID_50, 0, 6912, 61440, 128, 3, 3}});
    ASSERT_TRUE(shrink({{SHRINK_TYPE, kKeepGroups}, {UNIQUE_ID, "PD9"}, {UNIQUE_ID, "PD10"}, {UNIQUE_ID, "PD11"}}));
    const std::vector<SentBmicRequest> changes = sentWith(0x54);
    ASSERT_EQ(1u, changes.size());
    // The two bytes are read low byte first: drives 0 to 7 fill byte 98 and drive 8 is the lowest
    // bit of byte 99, which gives 0x01FF.
    EXPECT_EQ(0x01FFu, field(changes[0].bytes, 98, 2)) << "drives 0 to 8";
    EXPECT_EQ(3u, field(changes[0].bytes, 29, 1)) << "three parity groups of three";
    EXPECT_EQ(3u, field(changes[0].bytes, 14, 2));
}

}  // namespace shrinkarray_test
