// One logical drive's image: what it writes into a sensed configuration record.
#include <gtest/gtest.h>

#include <vector>

#include "operations/transformation/virtualarray.h"
#include "operations/transformation/virtuallogicaldrive.h"
#include "tests/operations/array_model_tree.h"

namespace {

using namespace ArrayModelTesting;
using Operations::VirtualArray;
using Operations::VirtualLogicalDrive;
typedef Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> Record;

// Copies the record's bytes into a vector, so a snapshot taken before an update stays unchanged
// when the record is written later, and two states can be compared byte by byte.
std::vector<unsigned char> bytesOf(const Record& record) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record.get());
    return std::vector<unsigned char>(bytes, bytes + record.size());
}

// A record as the controller sensed it, with the marks of senseConfiguration.
Record sensedRecord() {
    Record record;
    BMICDevice::BMICRequest request;
    // The request points straight into the record, so what senseConfiguration puts in the buffer
    // lands in the record that is returned.
    request.buffer = record.get();
    request.bufferLength = record.size();
    senseConfiguration(request);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(record.get());
    // Neither mark equals a value the geometry cases write here (255 heads, 32 or 63 sectors), so
    // a mark left in place shows that the byte was not rewritten.
    bytes[32] = 0x11;  // bMaxHeads
    bytes[44] = 0x22;  // bSectorsPerTrack
    return record;
}

class LogicalDriveImage : public ::testing::Test {
protected:
    LogicalDriveImage() { tree.addArray(drives({0, 1, 2}), drives({7}), 2000000000ull, 2048); }

    // The cast to a reference throws std::bad_cast if the array device is not a BMICDevice, so a
    // wrong tree cannot go on with a null pointer.
    BMICDevice& controller() { return dynamic_cast<BMICDevice&>(*tree.array); }

    // The sensed record as the image of a new logical drive of `spec` writes it.
    std::vector<unsigned char> writtenRecord(const LogicalDriveSpec& spec) {
        VirtualLogicalDrive image(tree.addLogicalDrive(spec));
        Record record = sensedRecord();
        // A failed EXPECT does not end the function: the bytes are still returned and the caller's
        // own checks run on them.
        EXPECT_TRUE(image.UpdateConfigBuffer(controller(), record, drives({})));
        return bytesOf(record);
    }

    ArrayTree tree;
};

struct GeometryCase {
    unsigned char sectors;
    unsigned long long useable;
    unsigned long long bigBlocks;
    unsigned long long cylinders;
    unsigned long long heads;
    unsigned long long sectorsByte;
};

class RecordGeometry : public LogicalDriveImage, public ::testing::WithParamInterface<GeometryCase> {};

// A cylinder is 255 heads times the sector count, so 32 sectors give 8160 blocks and 534765600 /
// 8160 = 65535. One cylinder more no longer fits the two-byte field, which then holds 65535 while
// the real size goes into the eight-byte count. A drive of 8159 blocks is short of one cylinder
// and gets 0.
TEST_P(RecordGeometry, CylindersBeyondTheTableGoToTheBigBlockCount) {
    const GeometryCase& c = GetParam();
    LogicalDriveSpec spec{0, LD::ATTR_VALUE_RAID_5, 0, 512, c.useable, 128, 1};
    spec.sectors = c.sectors;
    const std::vector<unsigned char> bytes = writtenRecord(spec);
    EXPECT_EQ(c.bigBlocks, field(bytes, 16, 8));
    EXPECT_EQ(c.cylinders, field(bytes, 30, 2));  // wMaxCylinders
    EXPECT_EQ(c.cylinders, field(bytes, 42, 2));  // wLandingZone
    EXPECT_EQ(c.heads, field(bytes, 32, 1));
    EXPECT_EQ(c.sectorsByte, field(bytes, 44, 1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecordGeometry,
                         ::testing::Values(
                             // Exactly 65,535 cylinders still fit the table.
                             GeometryCase{32, 534765600ull, 0, 65535, 255, 32},
                             // 65,536 do not: the big count carries the size, the rest of the table stays as sensed.
                             GeometryCase{32, 534773760ull, 534773760ull, 65535, 0x11, 0x22},
                             GeometryCase{63, 1052819775ull, 0, 65535, 255, 63},
                             GeometryCase{63, 1052835840ull, 1052835840ull, 65535, 0x11, 0x22},
                             GeometryCase{32, 8159, 0, 0, 255, 32}));

struct LevelCase {
    const char* raid;
    int parityGroups;
    unsigned long long mode;
    unsigned long long distribution;
    unsigned long long groupsWritten;
};

class RecordLevel : public LogicalDriveImage, public ::testing::WithParamInterface<LevelCase> {};

// The level decides whether the group count is written: RAID 6 with three groups still gives
// distribution 2 and count 0, while RAID 50 with three gives 7 and 3.
TEST_P(RecordLevel, SetsTheFaultToleranceModeOfTheLevel) {
    const LevelCase& c = GetParam();
    LogicalDriveSpec spec{0, c.raid, 0, 512, 1000, 128, 1};
    spec.parityGroups = c.parityGroups;
    const std::vector<unsigned char> bytes = writtenRecord(spec);
    EXPECT_EQ(c.mode, field(bytes, 12, 2)) << c.raid;
    EXPECT_EQ(c.distribution, field(bytes, 6, 1)) << c.raid;
    EXPECT_EQ(c.groupsWritten, field(bytes, 29, 1)) << c.raid;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, RecordLevel,
    ::testing::Values(LevelCase{LD::ATTR_VALUE_RAID_60, 2, 5, 7, 2}, LevelCase{LD::ATTR_VALUE_RAID_6, 3, 5, 2, 0},
                      LevelCase{LD::ATTR_VALUE_RAID_50, 3, 3, 7, 3}, LevelCase{LD::ATTR_VALUE_RAID_5, -1, 3, 2, 0},
                      LevelCase{LD::ATTR_VALUE_RAID_4, -1, 1, 2, 0}, LevelCase{LD::ATTR_VALUE_RAID_1, -1, 2, 2, 0},
                      LevelCase{LD::ATTR_VALUE_RAID_10, -1, 2, 2, 0}, LevelCase{LD::ATTR_VALUE_RAID_0, -1, 0, 2, 0},
                      // The mirrored parity levels share one mode, as a new logical drive of them gets.
                      LevelCase{LD::ATTR_VALUE_RAID_51, -1, 4, 2, 0}, LevelCase{LD::ATTR_VALUE_RAID_61, -1, 4, 2, 0},
                      // A level without a mode of its own keeps the sensed one.
                      LevelCase{LD::ATTR_VALUE_RAID_1E, -1, 0x99, 2, 0}));

TEST_F(LogicalDriveImage, AnOffsetBeyondThirtyTwoBitsIsNeverWritten) {
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_0, 0, 5000000000ull, 5000000000ull, 128, 0});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_0, 4096, 4096, 4096, 128, 0});
    VirtualArray model(tree.array);
    // Growing drive 1 is expected to move it behind drive 0, whose 5000000000 blocks put the new
    // offset above 4294967295, the largest 32-bit value.
    model.Extend(1, 8160);
    const VirtualLogicalDrive& moved = *++model.logicalDrives().begin();
    // ASSERT ends the test here if the move did not happen, since the refusal below would then be
    // checked for the wrong offset.
    ASSERT_EQ(5000000000ull, moved.offsetToData());
    Record record = sensedRecord();
    // The snapshot is taken before the call because a refused update must leave the whole record
    // as sensed, not just the offset.
    const std::vector<unsigned char> before = bytesOf(record);
    EXPECT_FALSE(moved.UpdateConfigBuffer(controller(), record, drives({})));
    EXPECT_EQ(before, bytesOf(record));
}

// A default-built image has a null device, yet its drive map already has 128 entries.
TEST_F(LogicalDriveImage, AnImageOfNoDeviceReadsNothing) {
    VirtualLogicalDrive image;
    EXPECT_EQ(0u, image.logicalDriveNumber());
    EXPECT_TRUE(image.device().get() == 0);
    EXPECT_EQ(128u, image.driveMap().size());
    EXPECT_FALSE(image.wasModified());
}

}  // namespace
