// The rules that configuring logical drives shares: drive counts per RAID
// level, the largest user size, the drive parameter table, the
// configuration-version stamp and the signature of a new logical drive.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "schema/logicaldrive.h"

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;
using Schema::LogicalDrive;

// One call of isDriveCountValidFor: groups matters for the RAID 50 and 60 rows and is 0 elsewhere,
// and dataDrives is the value expected in the output argument afterwards.
struct DriveCountCase {
    const char* raid;
    unsigned short drives;
    unsigned char groups;
    bool valid;
    unsigned short dataDrives;  // 999: left as it was
};

class DriveCount : public ::testing::TestWithParam<DriveCountCase> {};

TEST_P(DriveCount, ValidityAndDataDrives) {
    const DriveCountCase& c = GetParam();
    // Starts at 999 so that a call which leaves the output alone can be told from one that writes
    // it. A rejected count may still write: RAID 1 with 3 drives returns false and stores 1, so
    // callers must look at the return value first.
    unsigned short dataDrives = 999;
    EXPECT_EQ(c.valid, LogicalDrive::isDriveCountValidFor(c.raid, c.drives, c.groups, dataDrives))
        << c.raid << " with " << c.drives << " drives, " << int(c.groups) << " groups";
    EXPECT_EQ(c.dataDrives, dataDrives) << c.raid << " with " << c.drives << " drives";
}

// Worked rows: RAID 50 with 9 drives in 3 groups loses one drive per group, 9 - 3 = 6; RAID 60
// with 12 in 3 loses two per group, 12 - 6 = 6. RAID 51 halves first, 6 / 2 - 1 = 2. RAID 61 with
// 2 drives gives 2 / 2 - 2 = -1, which an unsigned short holds as 65535. Group counts of 0, uneven
// splits and groups that are too small are refused before the output is written.
INSTANTIATE_TEST_SUITE_P(
    RaidLevels, DriveCount,
    ::testing::Values(
        DriveCountCase{"ATTR_VALUE_RAID_0", 1, 0, true, 1}, DriveCountCase{"ATTR_VALUE_RAID_0", 0, 0, false, 0},
        DriveCountCase{"ATTR_VALUE_RAID_1", 2, 0, true, 1}, DriveCountCase{"ATTR_VALUE_RAID_1", 3, 0, false, 1},
        DriveCountCase{"ATTR_VALUE_RAID_10", 4, 0, true, 2}, DriveCountCase{"ATTR_VALUE_RAID_10", 6, 0, true, 3},
        DriveCountCase{"ATTR_VALUE_RAID_10", 8, 0, true, 4}, DriveCountCase{"ATTR_VALUE_RAID_10", 5, 0, false, 2},
        DriveCountCase{"ATTR_VALUE_RAID_10", 2, 0, false, 1}, DriveCountCase{"ATTR_VALUE_RAID_1E", 4, 0, false, 999},
        DriveCountCase{"ATTR_VALUE_RAID_4", 3, 0, true, 2}, DriveCountCase{"ATTR_VALUE_RAID_5", 3, 0, true, 2},
        DriveCountCase{"ATTR_VALUE_RAID_5", 2, 0, false, 1}, DriveCountCase{"ATTR_VALUE_RAID_50", 6, 2, true, 4},
        DriveCountCase{"ATTR_VALUE_RAID_50", 6, 4, false, 999}, DriveCountCase{"ATTR_VALUE_RAID_50", 6, 3, false, 999},
        DriveCountCase{"ATTR_VALUE_RAID_50", 9, 3, true, 6}, DriveCountCase{"ATTR_VALUE_RAID_50", 6, 0, false, 999},
        DriveCountCase{"ATTR_VALUE_RAID_51", 6, 0, true, 2}, DriveCountCase{"ATTR_VALUE_RAID_51", 7, 0, false, 2},
        DriveCountCase{"ATTR_VALUE_RAID_6", 4, 0, true, 2}, DriveCountCase{"ATTR_VALUE_RAID_6", 3, 0, false, 1},
        DriveCountCase{"ATTR_VALUE_RAID_60", 8, 2, true, 4}, DriveCountCase{"ATTR_VALUE_RAID_60", 12, 3, true, 6},
        DriveCountCase{"ATTR_VALUE_RAID_60", 9, 3, false, 999}, DriveCountCase{"ATTR_VALUE_RAID_60", 8, 1, false, 999},
        DriveCountCase{"ATTR_VALUE_RAID_61", 8, 0, true, 2}, DriveCountCase{"ATTR_VALUE_RAID_61", 6, 0, false, 1},
        DriveCountCase{"ATTR_VALUE_RAID_61", 2, 0, false, 65535}, DriveCountCase{"ATTR_VALUE_RAID_7", 4, 0, false, 999},
        // An even count below the minimum, an odd count above it.
        DriveCountCase{"ATTR_VALUE_RAID_51", 4, 0, false, 1}, DriveCountCase{"ATTR_VALUE_RAID_61", 9, 0, false, 2},
        DriveCountCase{"", 4, 0, false, 999}));

// Inputs of MaxUserSize in call order, except that clampToBoot comes after the output size in the
// call. freeBlocks is the total over all drives, and drives and dataDrives together turn it into
// user blocks.
struct SizeCase {
    bool over2TB;
    bool bootLimits;
    unsigned long long freeBlocks;
    unsigned char sectorsPerTrack;
    unsigned short stripe;
    unsigned short drives;
    unsigned short dataDrives;
    bool clampToBoot;
    unsigned long long expected;
};

class MaxSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MaxSize, Computed) {
    const SizeCase& c = GetParam();
    // A start value that no row expects, so a call that fails to write the size is noticed, also
    // in the rows that expect 0.
    unsigned long long size = 12345;
    LogicalDrive::MaxUserSize(c.over2TB, c.bootLimits, c.freeBlocks, c.sectorsPerTrack, c.stripe, c.drives,
                              c.dataDrives, size, c.clampToBoot);
    EXPECT_EQ(c.expected, size);
}

// The 16-sector row shows the stripe step alone: 1000000 / 2 = 500000 blocks per drive, which is
// 499968 in whole stripes of 128 plus 32 left over; 2 x 499968 + 32 = 999968. With 63 sectors that
// is cut to 62 cylinders of 16065, or 996030. The geometry limits are 65535 cylinders: 65535 x
// 16065 = 1052819775 and 65535 x 8160 = 534765600. Large sizes can come back without cylinder
// rounding, as 2000000000 does.
INSTANTIATE_TEST_SUITE_P(Cases, MaxSize,
                         ::testing::Values(
                             // Stripe remainder kept once, then whole cylinders of 63 x 255.
                             SizeCase{false, true, 1000000, 63, 128, 2, 2, false, 996030},
                             SizeCase{false, true, 1000000, 63, 128, 2, 1, false, 498015},
                             // 32 sectors: cylinders of 8160 blocks.
                             SizeCase{false, true, 1000000, 32, 128, 2, 2, false, 995520},
                             // Other geometries are not rounded.
                             SizeCase{true, true, 1000000, 16, 128, 2, 2, false, 999968},
                             // Above 2 TB without support: clamped to the 32-bit block count.
                             SizeCase{false, true, 20000000000ULL, 63, 128, 1, 1, false, 4294967295ULL},
                             SizeCase{true, true, 20000000000ULL, 63, 128, 1, 1, false, 20000000000ULL},
                             // Without boot limits: the geometry's largest size.
                             SizeCase{false, false, 1000000000ULL, 32, 128, 1, 1, false, 534765600ULL},
                             SizeCase{false, false, 100000, 63, 128, 1, 1, false, 96390},
                             // Boot boundaries only when asked for.
                             SizeCase{false, true, 2000000000ULL, 63, 128, 1, 1, true, 1052819775ULL},
                             SizeCase{false, true, 2000000000ULL, 32, 128, 1, 1, true, 534765600ULL},
                             SizeCase{false, true, 2000000000ULL, 63, 128, 1, 1, false, 2000000000ULL},
                             // No drives or no stripe: nothing fits, and nothing divides by zero.
                             SizeCase{false, true, 1000000, 63, 128, 0, 0, false, 0},
                             SizeCase{true, true, 1000000, 63, 0, 2, 2, false, 0}));

// The sum wraps modulo 256 in the unsigned char, which is what makes a result of 0 the sign of a
// balanced checksum.
unsigned char sumOf(const unsigned char* p, unsigned int n) {
    unsigned char s = 0;
    for (unsigned int i = 0; i < n; ++i) s = static_cast<unsigned char>(s + p[i]);
    return s;
}

TEST(DriveParameterTable, FieldsAndChecksumOverTheFollowingRecord) {
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> config;
    unsigned char* record = reinterpret_cast<unsigned char*>(config.get());
    // A varying pattern instead of zeros, so that a stray write to a byte that should stay as it
    // was is likely to show, and the checksum has real content to balance.
    for (unsigned int i = 0; i < 512; ++i) record[i] = static_cast<unsigned char>(i * 7 + 3);
    const unsigned char untouched[] = {record[30 + 3], record[30 + 4],  record[30 + 7],
                                       record[30 + 9], record[30 + 10], record[30 + 11]};
    // The table has to lie inside a larger record: the checksum covers 241 bytes from offset 30,
    // that is bytes 30 to 270 of the record, well past the table's own fields. A table standing
    // alone would be read beyond its end.
    _DRIVE_PARAM_TABLE& table = *reinterpret_cast<_DRIVE_PARAM_TABLE*>(record + 30);

    LogicalDrive::SetDriveParameterTable(table, 255, 63, 0x1234);
    const unsigned char* t = record + 30;
    EXPECT_EQ(0x34, t[0]);
    EXPECT_EQ(0x12, t[1]);
    EXPECT_EQ(255, t[2]);
    EXPECT_EQ(0xFF, t[5]);
    EXPECT_EQ(0xFF, t[6]);
    EXPECT_EQ(8, t[8]);
    EXPECT_EQ(0x34, t[12]);
    EXPECT_EQ(0x12, t[13]);
    EXPECT_EQ(63, t[14]);
    // Holds only as long as the covered bytes stay unchanged, so a later edit of the record within
    // this range calls for setting the table again.
    EXPECT_EQ(0, sumOf(t, 241));
    const unsigned char after[] = {t[3], t[4], t[7], t[9], t[10], t[11]};
    EXPECT_EQ(0, std::memcmp(untouched, after, sizeof(after)));

    // A second call on the same table must clear byte 8, which the first one had set to 8, and
    // balance the sum afresh instead of building on the old checksum.
    LogicalDrive::SetDriveParameterTable(table, 8, 32, 100);
    EXPECT_EQ(0, t[8]);
    EXPECT_EQ(0, sumOf(t, 241));
}

// A controller's drive limits, without a controller.
class LimitsOnly : public BMICDevice {
public:
    // Only the physical drive limit varies between the cases. Commands sent through this device
    // fail, so Stamp has to get its answer from the limits and the record alone.
    explicit LimitsOnly(uint16_t physical) : m_physical(physical) {}
    bool isRemote() const override { return false; }
    uint16_t maxLogicalUnits() const override { return 32; }
    uint16_t maxPhysicalUnits() const override { return m_physical; }
    bool sendBMICCommand(BMICRequest&) const override { return false; }
    uint32_t readSizeFromCacheFor(const unsigned char&) override { return 0; }
    void WriteSizeToCacheFor(const unsigned char&, const unsigned int&) override {}

private:
    uint16_t m_physical;
};

// Describes a record by the few fields that the stamp depends on; the rest of it stays zero.
struct StampCase {
    const char* what;
    uint16_t maxPhysical;
    unsigned long long blocks;
    unsigned char sectorsPerTrack;
    unsigned short cylinders;
    unsigned int spareOffset;       // where spare bits go (0: none)
    unsigned short extendedOffset;  // value of the extended-map offset field
    unsigned int recordSize;        // the bytes the controller's record holds
    unsigned char expected;
};

class StampVersion : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampVersion, FirstRuleThatAppliesWins) {
    const StampCase& c = GetParam();
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> config;
    // Sized per case, because the 256-drive form is longer than the fixed 512 bytes. Stamp is
    // given no separate size, so the limit it respects has to come from config itself.
    config.resetZeroed(c.recordSize);
    unsigned char* record = reinterpret_cast<unsigned char*>(config.get());
    // Writes the block count as eight little-endian bytes from offset 16; 0x100000000 thus sets
    // just byte 20 to 1.
    for (int i = 0; i < 8; ++i) record[16 + i] = static_cast<unsigned char>(c.blocks >> (8 * i));
    record[44] = c.sectorsPerTrack;
    record[30] = static_cast<unsigned char>(c.cylinders);
    record[31] = static_cast<unsigned char>(c.cylinders >> 8);
    record[252] = static_cast<unsigned char>(c.extendedOffset);
    record[253] = static_cast<unsigned char>(c.extendedOffset >> 8);
    if (c.spareOffset != 0) record[c.spareOffset] = 0x05;  // two spares
    record[52] = 0xFF;                                     // the 32-drive form is never read
    LimitsOnly device(c.maxPhysical);

    LogicalDrive::Stamp(device, config);
    // Byte 82 receives the version chosen by the rules, while bytes 84 to 86 get the same values
    // in every case.
    EXPECT_EQ(c.expected, record[82]) << c.what;
    EXPECT_EQ(0, record[84]);
    EXPECT_EQ(0, record[85]);
    EXPECT_EQ(8, record[86]);
}

// The rows fix the precedence: 9 for more than 32 bits of blocks beats 8 for the big geometry,
// which beats 7 for spares, then 5 for blocks, and 4 when nothing applies. The extended map counts
// only if it starts at 512 or later and fits whole: 512 + 32 = 544 is accepted in a 544-byte
// record and refused in one of 540.
INSTANTIATE_TEST_SUITE_P(
    Cases, StampVersion,
    ::testing::Values(StampCase{"empty", 128, 0, 0, 0, 0, 0, 512, 4},
                      StampCase{"blocks", 128, 1000, 63, 100, 0, 0, 512, 5},
                      StampCase{"two spares in the big map", 128, 0, 0, 0, 114, 0, 512, 7},
                      StampCase{"spares outrank blocks", 128, 1000, 63, 100, 120, 0, 512, 7},
                      StampCase{"big geometry", 128, 1000, 32, 0xFFFF, 114, 0, 512, 8},
                      StampCase{"big geometry without blocks", 128, 0, 32, 0xFFFF, 0, 0, 512, 4},
                      StampCase{"over 2 TB", 128, 0x100000000ULL, 32, 0xFFFF, 114, 0, 512, 9},
                      // 256 drives keep a 32-byte map past the 512-byte fixed part.
                      StampCase{"extended map", 256, 0, 0, 0, 512, 512, 544, 7},
                      StampCase{"extended map's last byte", 256, 0, 0, 0, 543, 512, 544, 7},
                      StampCase{"big map ignored on large controllers", 256, 0, 0, 0, 114, 512, 544, 4},
                      StampCase{"extended map inside the fixed part", 256, 0, 0, 0, 400, 400, 544, 4},
                      StampCase{"extended map past the record end", 256, 0, 0, 0, 512, 512, 540, 4},
                      StampCase{"extended map outside the record", 256, 0, 0, 0, 0, 600, 544, 4}));

struct SignatureCase {
    int year, month, day, hour, minute, second;  // month counted from 1
    unsigned int expected;
};

class Signature : public ::testing::TestWithParam<SignatureCase> {};

// The encoding is not unique. Seconds keep five bits, so 12:30:00 and 12:30:32 of one day give the
// same value, and the marker replaces the top four bits of the date, so the same day eight years
// apart does too: 2017-01-01 has date 0x4A01 and 2025-01-01 has 0x5A01, and both end as
// 0xAA010001.
TEST_P(Signature, EncodesTheLocalTimeUnderTheMarker) {
    const SignatureCase& c = GetParam();
    // Zeroed first so that the fields not set below hold defined values. The year counts from 1900
    // and the month from 0, hence the two subtractions.
    std::tm local = {};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    EXPECT_EQ(c.expected, LogicalDrive::signatureAt(local)) << std::hex << LogicalDrive::signatureAt(local);
}

// date = (year - 1980) * 512 + month-from-0 * 32 + day; time = hour * 2048 + minute * 32 + (second & 31);
// signature = ((date << 16) + time + 1), low 28 bits, | 0xA0000000.
INSTANTIATE_TEST_SUITE_P(
    Times, Signature,
    ::testing::Values(
        // date 45*512 + 0 + 1 = 0x5A01, time 0: 0x5A010001 -> 0x0A010001 -> 0xAA010001
        SignatureCase{2025, 1, 1, 0, 0, 0, 0xAA010001u},
        // date 29*512 + 11*32 + 31 = 0x3B7F; time 23*2048 + 59*32 + (59 & 31 = 27) = 0xBF7B:
        // 0x3B7FBF7C -> 0x0B7FBF7C -> 0xAB7FBF7C
        SignatureCase{2009, 12, 31, 23, 59, 59, 0xAB7FBF7Cu},
        // date 0 + 5*32 + 15 = 0x00AF; time 12*2048 + 30*32 + 31 = 0x63DF: 0x00AF63E0 -> 0xA0AF63E0
        SignatureCase{1980, 6, 15, 12, 30, 31, 0xA0AF63E0u}));

TEST(SignatureNow, IsThatOfTheLocalTime) {
    // The clock may tick during the call, so the time is taken on both sides and a match with
    // either one passes.
    const std::time_t before = std::time(0);
    unsigned int signature = 0;
    LogicalDrive::GenerateSignature(signature);
    const std::time_t after = std::time(0);
    EXPECT_EQ(0xA0000000u, signature & 0xF0000000u);
    std::tm atBefore, atAfter;
    // Each conversion writes into its own struct; the shared buffer of plain localtime would leave
    // both results equal to the later one.
    localtime_r(&before, &atBefore);
    localtime_r(&after, &atAfter);
    EXPECT_TRUE(signature == LogicalDrive::signatureAt(atBefore) || signature == LogicalDrive::signatureAt(atAfter))
        << std::hex << signature;
}

}  // namespace
