// The arithmetic of the host storage-pool search: metadata sizes, area-B
// candidates and the two disk capacities the host's drivers see.
#include <gtest/gtest.h>

#include "schema/tolmarlogicaldrive.h"
#include "schema/logicaldrive.h"

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;

struct MetaDataCase {
    unsigned int capacity;
    unsigned int segmentSize;
    unsigned int expected;
};

TEST(PoolMetaData, TwoCopiesOfHeadersRecordsAndSegmentTable) {
    const MetaDataCase cases[] = {
        {0, 64, 128},            // no segments: headers and records only
        {39 * 64, 64, 132},      // 39 segments fill one table block pair
        {40 * 64, 64, 136},      // the 40th needs a second pair
        {40 * 64 - 1, 64, 132},  // a partial segment does not count
        {4192965, 64, 6848},    {4192965, 16, 27008}, {4194304, 512, 972},
    };
    for (const MetaDataCase& c : cases)
        EXPECT_EQ(c.expected, TolmarLogicalDrive::calculateMetaDataSize(c.capacity, c.segmentSize))
            << c.capacity << " / " << c.segmentSize;
}

TEST(PoolSegmentSizes, TriedInTheHostsOrder) {
    const unsigned int expected[] = {64, 128, 256, 512, 16, 32};
    ASSERT_EQ(6u, TolmarLogicalDrive::SEGMENT_SIZE_COUNT);
    for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], TolmarLogicalDrive::validSegmentSizes[i]) << i;
}

TEST(PoolAreaB, CandidatesForEverySegmentSizeThenNone) {
    Schema::LogicalDrive drive(0, 0, false, "");
    TolmarLogicalDrive pool(&drive);
    const unsigned int win2k[] = {3425, 1745, 905, 485, 13505, 6785};
    const unsigned int nt[] = {3427, 1747, 907, 487, 13509, 6787};
    for (unsigned int attempt = 0; attempt < 6; ++attempt) {
        EXPECT_EQ(win2k[attempt], pool.getNextLikelyAreaBLocation(4192965, attempt)) << attempt;
        EXPECT_EQ(nt[attempt], pool.getNextLikelyAreaBLocation(4194304, attempt)) << attempt;
    }
    EXPECT_EQ(0u, pool.getNextLikelyAreaBLocation(4192965, 6));
    EXPECT_EQ(0u, pool.getNextLikelyAreaBLocation(4192965, 0xFFFFFFFFu));
}

TEST(PoolAreaB, NoCandidateWhereTheMetadataFillsTheDisk) {
    Schema::LogicalDrive drive(0, 0, false, "");
    TolmarLogicalDrive pool(&drive);
    EXPECT_EQ(0u, pool.getNextLikelyAreaBLocation(0, 0));
    EXPECT_EQ(0u, pool.getNextLikelyAreaBLocation(128, 3));
    EXPECT_EQ(0u, pool.getNextLikelyAreaBLocation(132, 0));  // metadata equal to the capacity
    EXPECT_EQ(67u, pool.getNextLikelyAreaBLocation(133, 0));
    // With larger segments a small disk still has room.
    EXPECT_EQ(0u, pool.getNextLikelyAreaBLocation(130, 0));
    EXPECT_EQ(65u, pool.getNextLikelyAreaBLocation(130, 2));
}

struct CapacityCase {
    const char* usableBlocks;  // nullptr: the attribute is missing
    unsigned int win2k;
    unsigned int nt;
};

TEST(PoolDiskCapacity, UsableBlocksInWholeCylinders) {
    const CapacityCase cases[] = {
        {"4194304", 4192965, 4194304},
        {"16065", 16065, 14336},
        {"16064", 0, 14336},
        {"2047", 0, 0},
        {"0", 0, 0},
        {nullptr, 0, 0},
    };
    for (const CapacityCase& c : cases) {
        Schema::LogicalDrive drive(0, 0, false, "");
        if (c.usableBlocks != nullptr)
            drive.Receive(Core::Attribute(LD::ATTR_NAME_USEABLE_BLOCKS, Core::AttributeValue(c.usableBlocks)));
        TolmarLogicalDrive pool(&drive);
        EXPECT_EQ(c.win2k, pool.getWin2KDiskCapacity()) << (c.usableBlocks ? c.usableBlocks : "none");
        EXPECT_EQ(c.nt, pool.getNTDiskCapacity()) << (c.usableBlocks ? c.usableBlocks : "none");
    }
}

}  // namespace
