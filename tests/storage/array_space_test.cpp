// An array's free space over its data drives: what each drive keeps past its reserved blocks and
// what its logical drives use, and nothing where those take the whole drive or more.
#include <gtest/gtest.h>

#include "storage/array_space.h"

namespace {

struct SpaceCase {
    const char* name;
    unsigned long long blocksPerDrive, reservedPerDrive, usedPerDrive, dataDrives;
    unsigned long long expected;
};

const SpaceCase kCases[] = {
    {"an empty array keeps all but the reserved blocks", 1000, 32, 0, 3, 2904},
    {"used blocks come off every drive", 1000, 32, 400, 3, 1704},
    {"used and reserved blocks that fill the drive leave none", 1000, 32, 968, 4, 0},
    {"used and reserved blocks past the drive's size leave none", 1000, 32, 969, 4, 0},
    {"used blocks alone past the drive's size leave none", 1000, 0, 5000, 2, 0},
    {"an array of no data drives has none", 1000, 32, 0, 0, 0},
    {"sizes past 32 bits", 0x200000000ull, 0, 0x100000000ull, 2, 0x200000000ull},
};

TEST(ArraySpace, FreeBlocksAreWhatEachDataDriveKeepsAndNeverWrap) {
    for (const SpaceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArraySpace::freeBlocks(c.blocksPerDrive, c.reservedPerDrive, c.usedPerDrive, c.dataDrives),
                  c.expected);
    }
}

}  // namespace
