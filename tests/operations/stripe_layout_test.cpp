// The layout arithmetic of the array model with worked numbers.
#include <gtest/gtest.h>

#include "operations/transformation/stripe_layout.h"
#include "schema/storagemodnames.h"

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;
using Operations::dataDriveCount;

// One drive count to check. An expected 0 is not a count: it is the answer for a level, drive
// number or group number from which no layout can be computed.
struct DataDriveCase {
    const char* raid;
    unsigned short drives;
    unsigned char groups;
    unsigned short expected;
};

class DataDriveCount : public ::testing::TestWithParam<DataDriveCase> {};

// The level goes in as the attribute's text, so a text that names no known level is an ordinary
// input and must give 0.
TEST_P(DataDriveCount, FollowsTheLevel) {
    const DataDriveCase& c = GetParam();
    EXPECT_EQ(c.expected, dataDriveCount(c.raid, c.drives, c.groups)) << c.raid << " over " << c.drives;
}

// RAID 50 loses one drive per group and RAID 60 two: 9 drives in 3 groups leave 9 - 3 = 6, and 8
// in 2 leave 8 - 4 = 4. RAID 51 and 61 halve first and then take the parity off one half: 8 / 2 -
// 1 = 3 and 10 / 2 - 2 = 3. The grouped levels need a group number that is not 0 and divides the
// drives, which 9 in 2 and 8 in 3 do not; the other levels are asked with 0 groups.
INSTANTIATE_TEST_SUITE_P(
    Levels, DataDriveCount,
    ::testing::Values(DataDriveCase{LD::ATTR_VALUE_RAID_0, 3, 0, 3}, DataDriveCase{LD::ATTR_VALUE_RAID_1, 2, 0, 1},
                      DataDriveCase{LD::ATTR_VALUE_RAID_1, 4, 0, 2}, DataDriveCase{LD::ATTR_VALUE_RAID_10, 6, 0, 3},
                      DataDriveCase{LD::ATTR_VALUE_RAID_4, 4, 0, 3}, DataDriveCase{LD::ATTR_VALUE_RAID_5, 3, 0, 2},
                      DataDriveCase{LD::ATTR_VALUE_RAID_6, 5, 0, 3}, DataDriveCase{LD::ATTR_VALUE_RAID_50, 9, 3, 6},
                      DataDriveCase{LD::ATTR_VALUE_RAID_60, 8, 2, 4}, DataDriveCase{LD::ATTR_VALUE_RAID_51, 8, 0, 3},
                      DataDriveCase{LD::ATTR_VALUE_RAID_61, 10, 0, 3},
                      // No count: the layout of such a drive cannot be computed.
                      DataDriveCase{LD::ATTR_VALUE_RAID_50, 9, 2, 0}, DataDriveCase{LD::ATTR_VALUE_RAID_50, 6, 0, 0},
                      DataDriveCase{LD::ATTR_VALUE_RAID_60, 8, 3, 0}, DataDriveCase{LD::ATTR_VALUE_RAID_1E, 3, 0, 0},
                      DataDriveCase{"ATTR_VALUE_RAID_7", 4, 0, 0}));

struct FitCase {
    unsigned long long useable;
    unsigned short stripe;
    unsigned short dataDrives;
    bool fits;
    unsigned long long blocksPerDrive;
};

class StripeFit : public ::testing::TestWithParam<FitCase> {};

// A drive's share is a whole number of rows when the last row is uneven. Only when the full
// stripes fill their rows exactly is the left-over part stripe added as it is.
TEST_P(StripeFit, GivesBlocksPerDrive) {
    const FitCase& c = GetParam();
    // A value that no successful row gives, so that a failing call that wrote to its output would
    // show.
    unsigned long long blocks = 77;
    EXPECT_EQ(c.fits, Operations::stripeFit(c.useable, c.stripe, c.dataDrives, blocks));
    EXPECT_EQ(c.blocksPerDrive, blocks) << c.useable << "/" << c.stripe << "/" << c.dataDrives;
}

// 1000 blocks hold 7 full stripes of 128. Over 3 drives that is 2 rows and one stripe more, so 3 x
// 128 = 384, and the 104 left-over blocks fit in that third row. 800 blocks are 6 stripes and 32
// blocks, so 2 x 128 + 32 = 288.
INSTANTIATE_TEST_SUITE_P(WorkedNumbers, StripeFit,
                         ::testing::Values(
                             // 7 stripes do not fill the third row: one stripe more than two full rows.
                             FitCase{1000, 128, 3, true, 384},
                             // 6 stripes fill two rows exactly.
                             FitCase{768, 128, 3, true, 256},
                             // Whole rows plus a part stripe: the part stays as it is.
                             FitCase{800, 128, 3, true, 288}, FitCase{1000, 128, 1, true, 1000},
                             FitCase{0, 128, 3, true, 0},
                             // Large sizes stay in 64 bits.
                             FitCase{10240000000ull, 512, 4, true, 2560000000ull},
                             // Nothing to divide by: no result, the blocks untouched.
                             FitCase{1000, 0, 3, false, 77}, FitCase{1000, 128, 0, false, 77}));

struct CylinderCase {
    unsigned long long size;
    unsigned char sectors;
    unsigned long long expected;
};

class WholeCylinders : public ::testing::TestWithParam<CylinderCase> {};

// Sizes are cut to whole cylinders of 255 heads only below 65,535 cylinders; from there on they
// stay as they are.
TEST_P(WholeCylinders, RoundBelowTheBootBoundary) {
    const CylinderCase& c = GetParam();
    EXPECT_EQ(c.expected, Operations::wholeCylinders(c.size, c.sectors));
}

// With 63 sectors the boundary is 65,535 x 16,065 = 1,052,819,775, and one block less falls to
// 65,534 cylinders. With 32 sectors a cylinder has 8,160 blocks and the boundary is 534,765,600.
// Sector counts of 16 and 0 leave the size unrounded.
INSTANTIATE_TEST_SUITE_P(Sizes, WholeCylinders,
                         ::testing::Values(CylinderCase{20000000, 63, 19984860},      // 1,244 cylinders of 16,065
                                           CylinderCase{1052819775, 63, 1052819775},  // at the boundary: kept
                                           CylinderCase{1052819774, 63, 1052803710}, CylinderCase{8161, 32, 8160},
                                           CylinderCase{534765599, 32, 534757440},
                                           CylinderCase{534765600, 32, 534765600}, CylinderCase{20000000, 16, 20000000},
                                           CylinderCase{20000000, 0, 20000000}));

struct OverlapCase {
    unsigned long long offset, blocks, originalOffset, originalBlocks;
    bool overlaps;
};

class ExtentOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(ExtentOverlap, BoundsAreInclusive) {
    const OverlapCase& c = GetParam();
    EXPECT_EQ(c.overlaps, Operations::extentOverlaps(c.offset, c.blocks, c.originalOffset, c.originalBlocks))
        << "[" << c.offset << "+" << c.blocks << "] against [" << c.originalOffset << "+" << c.originalBlocks << "]";
}

// An extent of 100 blocks at 100 ends on block 199, so a start at 199 overlaps and a start at 200
// does not. Being off by one here would either let neighbours overwrite each other or block drives
// that merely touch.
INSTANTIATE_TEST_SUITE_P(Extents, ExtentOverlap,
                         ::testing::Values(OverlapCase{150, 100, 100, 100, true},   // starts inside
                                           OverlapCase{50, 100, 100, 100, true},    // ends inside
                                           OverlapCase{50, 300, 100, 100, true},    // encloses
                                           OverlapCase{199, 10, 100, 100, true},    // starts on the last block
                                           OverlapCase{200, 100, 100, 100, false},  // starts right after
                                           OverlapCase{0, 100, 100, 100, false}));  // ends right before

}  // namespace
