/*
 * Exercises the drive maps on their own, without any reply structure around them. The maps get
 * their length from a controller's counts or from a given number of drives, and the tests then
 * change them bit by bit, walk them, combine them, copy them and move them to and from raw bytes.
 * Lengths are rounded to whole bytes, and a drive past the end reads as clear and is ignored when
 * set. The complement operator changes its operand, which several tests here depend on.
 */
#include "commands/drivemap.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/commands/unit_count_device.h"

namespace {

// The expected lengths are in bytes, while size() counts bits; the test multiplies by 8.
struct SizingCase {
    uint16_t logical;
    uint16_t physical;
    unsigned int logicalBytes;
    unsigned int physicalBytes;
};

class DriveMapSizing : public ::testing::TestWithParam<SizingCase> {};

TEST_P(DriveMapSizing, LengthFollowsTheControllersCounts) {
    const SizingCase c = GetParam();
    UnitCountDevice controller(c.logical, c.physical);
    LogicalDriveMap logical(controller);
    PhysicalDriveMap physical(controller);
    EXPECT_EQ(c.logicalBytes * 8, logical.size());
    EXPECT_EQ(c.physicalBytes * 8, physical.size());
    EXPECT_EQ(0u, logical.count());
    EXPECT_EQ(0u, physical.count());
}

// One drive over a limit adds a byte: 33 logical drives take 5 bytes and 129 physical drives take
// 17. Small counts are raised to a minimum of 4 and 16 bytes, even for a controller that reports 0
// drives.
INSTANTIATE_TEST_SUITE_P(Counts, DriveMapSizing,
                         ::testing::Values(SizingCase{32, 128, 4, 16}, SizingCase{33, 129, 5, 17},
                                           SizingCase{64, 256, 8, 32}, SizingCase{0, 0, 4, 16},
                                           SizingCase{1, 20, 4, 16}, SizingCase{1024, 512, 128, 64}));

// An explicit count has no minimum, unlike a controller's: 9 drives round up to 16 bits and 0
// stays at 0. The default logical map has 32.
TEST(DriveMap, CountConstructorRoundsUpToWholeBytes) {
    EXPECT_EQ(0u, PhysicalDriveMap(0u).size());
    EXPECT_EQ(16u, PhysicalDriveMap(9u).size());
    EXPECT_EQ(32u, LogicalDriveMap().size());
}

TEST(DriveMap, EmptyMapIgnoresEveryDrive) {
    PhysicalDriveMap empty(0u);
    empty.set(0, true);
    EXPECT_FALSE(empty.test(0));
    EXPECT_EQ(0u, empty.count());
}

// Drive n is bit n % 8 of byte n / 8. Drives 9 and 15 share byte 1 as 0x02 and 0x80, giving 0x82,
// and drive 127 is the top bit of byte 15.
TEST(DriveMap, BitOrderIsByteThenLeastSignificantBit) {
    PhysicalDriveMap map(128u);
    map.set(0, true).set(9, true).set(15, true).set(127, true);
    EXPECT_EQ(0x01, map.get()[0]);
    EXPECT_EQ(0x82, map.get()[1]);
    EXPECT_EQ(0x80, map.get()[15]);
    EXPECT_EQ(4u, map.count());
    map.set(9, false);
    EXPECT_EQ(0x80, map.get()[1]);
    map.reset(15);
    EXPECT_EQ(0x00, map.get()[1]);
    EXPECT_TRUE(map.test(127));
}

// The walks over the drives a map holds, eight bytes at a time where they can: maps of a few
// bytes, of whole words and of words and a tail, with drives at word and byte edges.
TEST(DriveMap, WalksFindEachHeldDriveInOrderAcrossWordsAndTail) {
    struct Case {
        unsigned int bits;
        std::vector<unsigned int> held;
    };
    // 24 bits are too short for an eight-byte word, 8192 bits are exactly 128 words, and 8232 bits
    // are 128 words with a tail of five bytes.
    const Case cases[] = {
        {24, {}},
        {24, {0, 7, 8, 23}},
        {128, {63, 64, 127}},
        {8192, {0, 1, 62, 63, 64, 65, 511, 512, 4095, 8190, 8191}},
        {8232, {8, 64, 8191, 8192, 8200, 8231}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        PhysicalDriveMap map(c.bits);
        ASSERT_EQ(c.bits, map.size());
        for (unsigned int n : c.held) map.set(n, true);
        std::vector<unsigned int> walked;
        map.forEach([&](unsigned int n) { walked.push_back(n); });
        EXPECT_EQ(c.held, walked);
        EXPECT_EQ(c.held.size(), map.count());
        // From every start, the next held drive is the first listed at or past it.
        for (unsigned int from = 0; from <= c.bits + 1; ++from) {
            // When no held drive is left, next() returns the map's size. The starts run to one
            // past the size, so a start beyond the end has to give the same answer.
            unsigned int expected = c.bits;
            for (unsigned int n : c.held)
                if (n >= from) {
                    expected = n;
                    break;
                }
            ASSERT_EQ(expected, map.next(from)) << from;
        }
    }
}

TEST(DriveMap, DrivesPastTheEndReadClearAndAreIgnored) {
    PhysicalDriveMap map(128u);
    map.set(128, true);
    EXPECT_FALSE(map.test(128));
    EXPECT_EQ(0u, map.count());
    // The complement works on the map in place. A count of exactly 128 afterwards shows that
    // neither the earlier set(128) nor the reset(128) touched a bit.
    ~map;
    map.reset(128);
    EXPECT_EQ(128u, map.count());
}

// Unlike the built-in operator, ~ changes its operand, so the statement has an effect without its
// result being used: 32 drives with one set become 31 set.
TEST(DriveMap, ComplementChangesTheMapItself) {
    LogicalDriveMap map;
    map.set(3, true);
    ~map;
    EXPECT_EQ(31u, map.count());
    EXPECT_FALSE(map.test(3));
    map.reset();
    EXPECT_EQ(0u, map.count());
}

// Maps of different lengths are combined over the shorter length. Here 32 set drives go into a map
// of 128 and leave drive 32 clear, and drive 100 of the longer map plays no part in the later AND.
TEST(DriveMap, OrAndUseTheCommonLength) {
    PhysicalDriveMap big(128u);
    LogicalDriveMap small;
    ~small;
    big |= small;
    EXPECT_EQ(32u, big.count());
    EXPECT_FALSE(big.test(32));

    ~big;  // drives 32..127
    small &= big;
    EXPECT_EQ(0u, small.count());

    LogicalDriveMap some;
    some.set(1, true).set(2, true);
    PhysicalDriveMap other(128u);
    other.set(2, true).set(100, true);
    some &= other;
    EXPECT_FALSE(some.test(1));
    EXPECT_TRUE(some.test(2));
}

// Taking b from a goes through a copy, since ~b would have changed b itself. {1, 2, 3} without {2}
// leaves {1, 3}.
TEST(DriveMap, DifferenceThroughACopy) {
    PhysicalDriveMap a(128u);
    a.set(1, true).set(2, true).set(3, true);
    PhysicalDriveMap b(128u);
    b.set(2, true);
    PhysicalDriveMap notB(b);
    ~notB;
    a &= notB;
    EXPECT_TRUE(a.test(1));
    EXPECT_FALSE(a.test(2));
    EXPECT_TRUE(a.test(3));
    EXPECT_TRUE(b.test(2));
}

TEST(DriveMap, EqualityComparesLengthAndBytes) {
    // Both maps are clear, so the differing length alone makes them unequal.
    EXPECT_FALSE(LogicalDriveMap() == PhysicalDriveMap(128u));
    PhysicalDriveMap one(128u);
    PhysicalDriveMap two(128u);
    EXPECT_TRUE(one == two);
    two.set(77, true);
    EXPECT_FALSE(one == two);
    one.set(77, true);
    EXPECT_TRUE(one == two);
    EXPECT_TRUE(PhysicalDriveMap(0u) == PhysicalDriveMap(0u));
}

TEST(DriveMap, CopiesAreIndependent) {
    PhysicalDriveMap original(256u);
    original.set(200, true);
    PhysicalDriveMap copy(original);
    copy.set(5, true);
    EXPECT_FALSE(original.test(5));
    EXPECT_EQ(256u, copy.size());

    PhysicalDriveMap assigned(8u);
    // Assignment takes over the source's length as well: the map grows from 8 drives to 256.
    assigned = original;
    EXPECT_TRUE(assigned == original);
    assigned.reset(200);
    EXPECT_TRUE(original.test(200));

    const PhysicalDriveMap& same = assigned;
    // This is a self-assignment made through a reference; the map must keep its length and its
    // drives.
    assigned = same;
    EXPECT_EQ(256u, assigned.size());

    const DriveMap& general = original;
    PhysicalDriveMap fromGeneral(general);
    EXPECT_TRUE(fromGeneral == original);
}

// The four bytes read as the little-endian word 0x80000001, so drives 0 and 31 are set. On the way
// out, the 0xEE bytes behind the first four act as guards against a write that is too long.
TEST(DriveMap, IntegerMapsTravelLittleEndian) {
    // The bytes past the map's four must be neither read nor written.
    const unsigned char source[8] = {0x01, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
    LogicalDriveMap map;
    map.ReadFrom(source);
    EXPECT_TRUE(map.test(0));
    EXPECT_TRUE(map.test(31));
    EXPECT_EQ(2u, map.count());

    unsigned char target[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE};
    map.reset(31);
    map.WriteTo(target);
    EXPECT_EQ(0x01, target[0]);
    EXPECT_EQ(0x00, target[3]);
    EXPECT_EQ(0xEE, target[4]);
    EXPECT_EQ(0xEE, target[7]);
}

// 129 drives take 17 bytes, and drive 128 is the lowest bit of byte 16. The 18th target byte is a
// guard that must keep its 0xAA.
TEST(DriveMap, OtherLengthsTravelByteByByte) {
    unsigned char source[17] = {};
    source[0] = 0x01;
    source[16] = 0x01;
    PhysicalDriveMap map(129u);
    map.ReadFrom(source);
    EXPECT_TRUE(map.test(0));
    EXPECT_TRUE(map.test(128));
    EXPECT_EQ(2u, map.count());

    unsigned char target[18] = {};
    target[17] = 0xAA;
    map.WriteTo(target);
    EXPECT_EQ(0x01, target[16]);
    EXPECT_EQ(0xAA, target[17]);
}

}  // namespace
