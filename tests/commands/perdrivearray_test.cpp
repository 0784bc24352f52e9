/*
 * Checks arrays that copy one value per drive out of a controller buffer and can write the values
 * back. The device's drive counts choose the form: an array at a fixed place up to 32 logical or
 * 128 physical drives, and above that an extended one whose place is read from an offset field in
 * the buffer. That field must be filled in before the array is constructed, because the values are
 * copied at that moment. Edits stay in the array until `WriteTo` puts them into a buffer, so most
 * write tests compare snapshots of the bytes before and after.
 */
#include "commands/perdrivearraytemplates.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "commands/structures/controller_structures.h"
#include "tests/commands/controller_reply_buffer.h"
#include "tests/commands/unit_count_device.h"

namespace {

typedef Common::copy_ptr<_SENSE_MNP_VIOLATIONS> ViolationsBuffer;
// The numbers are the fixed array's offset, its size in bytes, the offset field's position and
// that field's width. The same order holds for the other two-form arrays below.
typedef PhysicalDriveByteArrayTemplate2<ViolationsBuffer, 0, 256, 256, 2> ViolationFlags;
// The template arguments are bare numbers, so these assertions tie them to the structures. A
// member that moved would otherwise make an array read its neighbour's bytes.
static_assert(offsetof(_SENSE_MNP_VIOLATIONS, wOffsetToExtendedThresholdViolationFlags) == 256, "offset field");

typedef Common::copy_ptr<_SURFACE_STATUS> SurfaceBuffer;
// Sizes are in bytes, not entries: 128 bytes hold 32 four-byte block numbers. The extended form
// has eight-byte elements.
typedef LogicalDriveDWordQWordArrayTemplate2<SurfaceBuffer, 1262, 128, 1414, 4> InconsistentBlocks;
typedef LogicalDriveByteWordArrayTemplate2<SurfaceBuffer, 1230, 32, 1394, 4> SurfaceAnalysisStatus;
// Three-form arrays name two fixed places before the offset field: here 128 bytes for 32 entries
// at 102, and 512 bytes for 128 entries at 718.
typedef PhysicalDriveDWordDWordQWordArrayTemplate3<SurfaceBuffer, 102, 128, 718, 512, 1418, 4> CurrentBlocks;
static_assert(offsetof(_SURFACE_STATUS, pdwBigInconsistentBlock) == 1262, "fixed array");
static_assert(offsetof(_SURFACE_STATUS, dwOffsetToExtendedInconsistentBlock) == 1414, "offset field");
static_assert(offsetof(_SURFACE_STATUS, pdwBigCurrentBlock) == 718, "big array");

typedef Common::copy_ptr<_LOGICAL_DRIVE_STATUS> StatusBuffer;
typedef PhysicalDriveWordArrayTemplate3<StatusBuffer, 426, 64, 555, 256, 1014, 2> RemapCounts;
typedef PhysicalDriveByteByteWordArrayTemplate3<StatusBuffer, 499, 32, 843, 128, 1012, 2> SpareToReplace;
// One-form arrays have no fixed place, only an offset field and its width, so they hold nothing
// until the drive count passes the limit.
typedef PhysicalDriveByteArrayTemplate1<StatusBuffer, 1016, 2> RebuildPercentage;
static_assert(offsetof(_LOGICAL_DRIVE_STATUS, wRemapCount) == 426, "32-entry array");
static_assert(offsetof(_LOGICAL_DRIVE_STATUS, pwBigRemapCount) == 555, "big array");
static_assert(offsetof(_LOGICAL_DRIVE_STATUS, pbBigSpareToReplaceMap) == 843, "big array");

typedef Common::copy_ptr<_REORDER_LOGICAL_DRIVES> ReorderBuffer;
typedef LogicalDriveByteWordArrayTemplate2<ReorderBuffer, 0, 32, 32, 2> UnitNumbers;

typedef Common::copy_ptr<_MAINTENANCE_OPERATION> MaintenanceBuffer;
typedef PhysicalDriveByteArrayTemplate2<MaintenanceBuffer, 8, 256, 264, 2> MaintenanceFlags;
static_assert(offsetof(_MAINTENANCE_OPERATION, pbMaintenanceFlags) == 8, "fixed array");
static_assert(offsetof(_MAINTENANCE_OPERATION, wOffsetToExtendedMaintenanceFlags) == 264, "offset field");

typedef Common::copy_ptr<_ERASE_STATE> EraseBuffer;
typedef PhysicalDriveWordArrayTemplate1<EraseBuffer, 0, 4> PhysicalEraseStates;
typedef LogicalDriveWordArrayTemplate1<EraseBuffer, 4, 4> LogicalEraseStates;

// Does no bounds check: `from + count` must not exceed the size of `bytes`.
std::vector<unsigned char> Range(const std::vector<unsigned char>& bytes, size_t from, size_t count) {
    return std::vector<unsigned char>(bytes.begin() + from, bytes.begin() + from + count);
}

TEST(PerDriveArray, FixedArrayOf256EntriesUpTo128Drives) {
    ViolationsBuffer reply;
    // Each byte holds its own index, so a wrong starting offset shows up as a shifted value.
    for (unsigned int i = 0; i < 256; ++i) BytesOf(reply)[i] = static_cast<unsigned char>(i);
    const ViolationFlags flags(UnitCountDevice(32, 128), reply);
    ASSERT_EQ(256u, flags.size());
    EXPECT_EQ(0, *flags[0]);
    EXPECT_EQ(200, *flags[200]);
    EXPECT_EQ(255, *flags[255]);
}

TEST(PerDriveArray, ExtendedArrayHasOneElementPerSupportedDrive) {
    // Larger than the structure, to make room for the extended array: 200 one-byte flags at 600
    // end at byte 799.
    ViolationsBuffer reply = ReplyBuffer<_SENSE_MNP_VIOLATIONS>(1024);
    PutOffsetField(reply, 256, 2, 600);
    // Would be read as element 0 if the fixed form were chosen by mistake.
    BytesOf(reply)[0] = 0xEE;
    BytesOf(reply)[600] = 0x01;
    BytesOf(reply)[799] = 0x02;
    const ViolationFlags flags(UnitCountDevice(32, 200), reply);
    ASSERT_EQ(200u, flags.size());
    EXPECT_EQ(0x01, *flags[0]);
    EXPECT_EQ(0x02, *flags[199]);
}

TEST(PerDriveArray, BlockNumbersWidenInTheExtendedForm) {
    SurfaceBuffer fixedReply;
    const unsigned int block = 0x01020304;
    // Entry 31 starts at 1262 + 124 = 1386, which is not a multiple of four, so the value is
    // copied bytewise and not through an integer pointer.
    std::memcpy(BytesOf(fixedReply) + 1262 + 4 * 31, &block, 4);
    const InconsistentBlocks fixed(UnitCountDevice(32, 128), fixedReply);
    ASSERT_EQ(32u, fixed.size());
    unsigned int last;
    std::memcpy(&last, fixed.get() + 4 * 31, 4);
    EXPECT_EQ(block, last);

    // 64 elements of eight bytes from 2000 end at 2512, within the 2560 bytes.
    SurfaceBuffer large = ReplyBuffer<_SURFACE_STATUS>(2560);
    PutOffsetField(large, 1414, 4, 2000);
    const unsigned long long wide = 0x1122334455667788ull;
    std::memcpy(BytesOf(large) + 2000 + 8 * 63, &wide, 8);
    const InconsistentBlocks extended(UnitCountDevice(64, 128), large);
    ASSERT_EQ(64u, extended.size());
    EXPECT_EQ(512u, extended.sizeInBytes());
    unsigned long long read;
    std::memcpy(&read, extended.get() + 8 * 63, 8);
    EXPECT_EQ(wide, read);
}

TEST(PerDriveArray, ThreeFormsUseTheBigArrayUpTo128Drives) {
    StatusBuffer status;
    Fill(status, 0x33);
    const unsigned short count = 0x0102;
    std::memcpy(BytesOf(status) + 555 + 2 * 127, &count, 2);
    // With only 20 drives the array still has the 128 entries of the big form; the 32-entry form
    // is not used for reading.
    RemapCounts remaps(UnitCountDevice(32, 20), status);
    ASSERT_EQ(128u, remaps.size());
    EXPECT_EQ(0x0102, *remaps[127]);
    EXPECT_EQ(0x3333, *remaps[0]);

    const std::vector<unsigned char> before = Snapshot(status);
    *remaps[0] = 7;
    ASSERT_TRUE(remaps.WriteTo(status));
    std::vector<unsigned char> expected = before;
    // Writing clears the old 32-entry array, 64 bytes from 426, so that it cannot contradict the
    // big one. Everything else must stay as it was.
    for (size_t i = 426; i < 490; ++i) expected[i] = 0;
    expected[555] = 7;
    expected[556] = 0;
    EXPECT_EQ(expected, Snapshot(status));
}

TEST(PerDriveArray, ThreeFormsClearBothFixedArraysForTheExtendedOne) {
    StatusBuffer status = ReplyBuffer<_LOGICAL_DRIVE_STATUS>(2048);
    Fill(status, 0x44);
    // Has to follow `Fill`, which would overwrite the offset field.
    PutOffsetField(status, 1014, 2, 1600);
    RemapCounts remaps(UnitCountDevice(32, 200), status);
    ASSERT_EQ(200u, remaps.size());
    remaps.reset();
    *remaps[199] = 0xBEEF;
    const std::vector<unsigned char> before = Snapshot(status);
    ASSERT_TRUE(remaps.WriteTo(status));
    const std::vector<unsigned char> after = Snapshot(status);
    EXPECT_EQ(std::vector<unsigned char>(64, 0), Range(after, 426, 64));
    EXPECT_EQ(std::vector<unsigned char>(256, 0), Range(after, 555, 256));
    // Element 199 lies 398 bytes into the extended array, low byte first.
    EXPECT_EQ(0xEF, after[1600 + 398]);
    EXPECT_EQ(0xBE, after[1600 + 399]);
    EXPECT_EQ(Range(before, 0, 426), Range(after, 0, 426));
    // Covers the gap from the end of the big array, 555 + 256 = 811, to the start of the extended
    // one at 1600.
    EXPECT_EQ(Range(before, 811, 789), Range(after, 811, 789));
    EXPECT_EQ(Range(before, 1014, 2), Range(after, 1014, 2));
}

TEST(PerDriveArray, UnitNumbersAreBytesUpTo32LogicalDrives) {
    ReorderBuffer reorder;
    BytesOf(reorder)[2] = 9;
    UnitNumbers numbers(UnitCountDevice(32, 128), reorder);
    ASSERT_EQ(32u, numbers.size());
    // The element's width is decided at run time, so the caller names the type: a byte in this
    // form, a 16-bit word above 32 logical drives.
    EXPECT_EQ(9, numbers[2].value().value<unsigned char>());
    numbers[3] = 5;
    numbers[4] = 0x1FF;  // cut to the byte
    ASSERT_TRUE(numbers.WriteTo(reorder));
    EXPECT_EQ(5, BytesOf(reorder)[3]);
    EXPECT_EQ(0xFF, BytesOf(reorder)[4]);
    EXPECT_EQ(0, BytesOf(reorder)[5]);
}

TEST(PerDriveArray, UnitNumbersAreWordsAbove32LogicalDrives) {
    ReorderBuffer reorder = ReplyBuffer<_REORDER_LOGICAL_DRIVES>(1024);
    Fill(reorder, 0x66);
    PutOffsetField(reorder, 32, 2, 800);
    UnitNumbers numbers(UnitCountDevice(64, 128), reorder);
    ASSERT_EQ(64u, numbers.size());
    EXPECT_EQ(0x6666, numbers[63].value().value<unsigned short>());
    numbers.reset();
    numbers[40] = 300;
    ASSERT_TRUE(numbers.WriteTo(reorder));
    const std::vector<unsigned char> after = Snapshot(reorder);
    EXPECT_EQ(std::vector<unsigned char>(32, 0), Range(after, 0, 32));
    // Element 40 starts at 2 * 40 = 80. 300 is 0x012C, so 0x2C comes first and then 0x01.
    EXPECT_EQ(300 & 0xFF, after[800 + 80]);
    EXPECT_EQ(300 >> 8, after[800 + 81]);
    EXPECT_EQ(0x66, after[34]);  // past the offset field
    // 64 words take 128 bytes, so this is the first byte after the extended array and must keep
    // its fill.
    EXPECT_EQ(0x66, after[800 + 128]);
}

TEST(PerDriveArray, MaintenanceFlagsGoWhereTheControllersFormIs) {
    MaintenanceBuffer small;
    Fill(small, 0x55);
    MaintenanceFlags flags(UnitCountDevice(32, 128), small);
    ASSERT_EQ(256u, flags.size());
    flags.reset();
    *flags[10] = 1;
    const std::vector<unsigned char> before = Snapshot(small);
    ASSERT_TRUE(flags.WriteTo(small));
    std::vector<unsigned char> expected = before;
    for (size_t i = 8; i < 264; ++i) expected[i] = 0;
    // The flags start at byte 8, so flag 10 is byte 18; `reset` cleared the rest before the write.
    expected[18] = 1;
    EXPECT_EQ(expected, Snapshot(small));

    MaintenanceBuffer large = ReplyBuffer<_MAINTENANCE_OPERATION>(1024);
    Fill(large, 0x55);
    PutOffsetField(large, 264, 2, 700);
    MaintenanceFlags extended(UnitCountDevice(32, 256), large);
    ASSERT_EQ(256u, extended.size());
    extended.reset();
    *extended[255] = 1;
    ASSERT_TRUE(extended.WriteTo(large));
    const std::vector<unsigned char> after = Snapshot(large);
    EXPECT_EQ(std::vector<unsigned char>(256, 0), Range(after, 8, 256));
    EXPECT_EQ(0, after[700]);
    // 700 + 255 is the last flag; byte 956 below is already outside the array.
    EXPECT_EQ(1, after[955]);
    EXPECT_EQ(0x55, after[956]);
    EXPECT_EQ(0x55, after[7]);
}

TEST(PerDriveArray, ExtendedOnlyArraysAreEmptyWithinTheLimits) {
    EraseBuffer erase;
    Fill(erase, 0x20);
    PhysicalEraseStates physical(UnitCountDevice(32, 128), erase);
    LogicalEraseStates logical(UnitCountDevice(32, 128), erase);
    EXPECT_EQ(0u, physical.size());
    EXPECT_EQ(0u, logical.size());
    // Indexed by drive number regardless: reads zero, the store is dropped.
    EXPECT_EQ(0, *physical[5]);
    *physical[5] = 9;
    EXPECT_EQ(0, *physical[5]);
    const std::vector<unsigned char> before = Snapshot(erase);
    // An empty array has nothing to place, so writing it succeeds and changes no byte. This
    // differs from a misplaced extended array, where writing fails.
    EXPECT_TRUE(physical.WriteTo(erase));
    EXPECT_TRUE(logical.WriteTo(erase));
    EXPECT_EQ(before, Snapshot(erase));

    StatusBuffer status;
    Fill(status, 0x64);
    const RebuildPercentage rebuild(UnitCountDevice(32, 128), status);
    EXPECT_EQ(0u, rebuild.size());
}

TEST(PerDriveArray, EraseStatesAboveTheLimitUse32BitOffsetFields) {
    EraseBuffer erase = ReplyBuffer<_ERASE_STATE>(2048);
    PutOffsetField(erase, 0, 4, 600);
    // The physical states fill 512 bytes from 600 and end at 1112, so the logical ones at 1200 do
    // not overlap them.
    PutOffsetField(erase, 4, 4, 1200);
    PhysicalEraseStates physical(UnitCountDevice(64, 256), erase);
    LogicalEraseStates logical(UnitCountDevice(64, 256), erase);
    ASSERT_EQ(256u, physical.size());
    ASSERT_EQ(64u, logical.size());
    *physical[255] = 0x0A0B;
    *logical[0] = 0x0C0D;
    ASSERT_TRUE(physical.WriteTo(erase));
    ASSERT_TRUE(logical.WriteTo(erase));
    const std::vector<unsigned char> after = Snapshot(erase);
    EXPECT_EQ(0x0B, after[600 + 510]);
    EXPECT_EQ(0x0A, after[600 + 511]);
    EXPECT_EQ(0x0D, after[1200]);
    EXPECT_EQ(0x0C, after[1201]);
    EXPECT_EQ(0, *physical[256]);  // past the end
}

TEST(PerDriveArray, SpareToReplaceValuesWidenInTheExtendedForm) {
    StatusBuffer status = ReplyBuffer<_LOGICAL_DRIVE_STATUS>(2200);
    BytesOf(status)[499] = 0x11;  // 32-entry form, never read
    BytesOf(status)[843] = 0x22;
    BytesOf(status)[843 + 127] = 0x7F;
    PutOffsetField(status, 1012, 2, 1600);
    const unsigned short drive = 0x0123;
    // Element 299 occupies bytes 2198 and 2199, the last two of the 2200-byte reply.
    std::memcpy(BytesOf(status) + 1600 + 2 * 299, &drive, 2);

    // Both arrays read the same buffer, which shows that the device's drive count picks the form,
    // not the presence of an offset.
    const SpareToReplace fixed(UnitCountDevice(32, 128), status);
    ASSERT_EQ(128u, fixed.size());
    EXPECT_EQ(0x22, fixed[0]);
    EXPECT_EQ(0x7F, fixed[127]);
    EXPECT_EQ(0, fixed[128]);

    const SpareToReplace extended(UnitCountDevice(32, 300), status);
    ASSERT_EQ(300u, extended.size());
    EXPECT_EQ(0x0123, extended[299]);
}

TEST(PerDriveArray, CurrentBlocksUseTheBigArrayOrEightByteElements) {
    SurfaceBuffer reply = ReplyBuffer<_SURFACE_STATUS>(4096);
    const CurrentBlocks fixed(UnitCountDevice(32, 100), reply);
    EXPECT_EQ(128u, fixed.size());
    EXPECT_EQ(512u, fixed.sizeInBytes());
    PutOffsetField(reply, 1418, 4, 1536);
    // One drive above the limit switches to eight-byte elements: 129 * 8 = 1032 bytes from 1536,
    // ending at 2568.
    const CurrentBlocks extended(UnitCountDevice(32, 129), reply);
    EXPECT_EQ(129u, extended.size());
    EXPECT_EQ(129u * 8, extended.sizeInBytes());

    const SurfaceAnalysisStatus statusFixed(UnitCountDevice(32, 128), reply);
    EXPECT_EQ(32u, statusFixed.size());
}

struct MisplacedCase {
    const char* name;
    unsigned int offsetField;
};

class MisplacedExtendedArray : public ::testing::TestWithParam<MisplacedCase> {};

// The array keeps one element per drive but holds zeros, since no usable place exists. The 0xFF
// fill would show through if any of the bad offsets were followed.
TEST_P(MisplacedExtendedArray, ReadsClearAndIsNotWritten) {
    EraseBuffer erase = ReplyBuffer<_ERASE_STATE>(1024);
    Fill(erase, 0xFF);
    PutOffsetField(erase, 0, 4, GetParam().offsetField);
    PhysicalEraseStates states(UnitCountDevice(32, 256), erase);
    ASSERT_EQ(256u, states.size());
    EXPECT_EQ(0, *states[0]);
    EXPECT_EQ(0, *states[255]);

    *states[3] = 1;
    const std::vector<unsigned char> before = Snapshot(erase);
    // The failed write must leave the whole buffer unchanged, even though an element was edited.
    EXPECT_FALSE(states.WriteTo(erase));
    EXPECT_EQ(before, Snapshot(erase));
}

// 256 words need 512 bytes: the last place that fits a 1024-byte reply is 512.
INSTANTIATE_TEST_SUITE_P(Offsets, MisplacedExtendedArray,
                         ::testing::Values(MisplacedCase{"Zero", 0}, MisplacedCase{"InsideTheFixedPart", 8},
                                           MisplacedCase{"LastFixedByte", 511}, MisplacedCase{"OneBytePast", 513},
                                           MisplacedCase{"Huge", 0xFFFFFF00u}),
                         [](const ::testing::TestParamInfo<MisplacedCase>& info) { return info.param.name; });

// The accepted counterpart of the offset 513 above: 512 + 256 * 2 = 1024 is exactly the reply's
// length, so the last word at 1022 is still read.
TEST(PerDriveArray, ExtendedArrayEndingAtTheReplysEndIsInside) {
    EraseBuffer erase = ReplyBuffer<_ERASE_STATE>(1024);
    PutOffsetField(erase, 0, 4, 512);
    BytesOf(erase)[1022] = 0x05;
    PhysicalEraseStates states(UnitCountDevice(32, 256), erase);
    EXPECT_EQ(5, *states[255]);
}

TEST(PerDriveArray, IsASnapshotOfTheBuffer) {
    ViolationsBuffer reply;
    BytesOf(reply)[4] = 1;
    ViolationFlags flags(UnitCountDevice(32, 128), reply);
    // Neither side sees the other's later change: the array keeps 1 after the buffer becomes 2,
    // and storing 3 in the array leaves the buffer at 2.
    BytesOf(reply)[4] = 2;
    EXPECT_EQ(1, *flags[4]);
    *flags[4] = 3;
    EXPECT_EQ(2, BytesOf(reply)[4]);
}

}  // namespace
