// Writes under the virtual state: what each staged write does to the reads
// cached for its handle, what is staged, and what is refused or let through.
#include "tests/io/recording_bmic_library.h"

#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "common/byteorder.h"
#include "io/internal/virtual_state_simulations.h"

#include <functional>
#include <string>

namespace virtual_state_test {

// Copies the object's bytes exactly as they lie in memory, so the result has the structure's full
// size and its integers in host byte order. The offsets used with it below, such as 26 or 224,
// count from the start of that image.
template <class Structure>
std::vector<uint8_t> wire(const Structure& s) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&s);
    return std::vector<uint8_t>(p, p + sizeof(s));
}

// A packed member by value: gtest would bind a reference to its unaligned address.
template <class T>
T valueOf(T value) {
    return value;
}

// Each byte is 7 more than the one before, modulo 256: pattern(3, 0x40) gives 40 47 4E. As 7 is
// odd, a value returns only after 256 bytes, so a copy shifted by a few bytes does not compare
// equal. Two patterns with different first bytes differ at every position.
std::vector<uint8_t> pattern(size_t length, uint8_t first) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7);
    return bytes;
}

// Overwrites in place and never grows the vector. There is no bounds check, so the offset plus the
// number of values must stay within its size.
void put(std::vector<uint8_t>& bytes, size_t offset, std::initializer_list<uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes.begin() + offset);
}

// Both are non-zero so that an entry keyed by drive differs from a controller-wide one, which is
// looked up under detail 0 and unit 0.
constexpr uint32_t kDetail = 0x01020304;
constexpr uint16_t kUnit = 5;

// The tests stage writes without setting a policy first, so they rely on the inherited SetUp
// leaving the virtual state on. Several call SetUp again inside a loop, which must also empty the
// recorder and the caches.
class VirtualState : public RecordedCacheTest {};

// One row pairs a write opcode with the read opcode whose cached answer it changes. The expected
// answer is computed from the bytes cached before and the bytes written, so a row states only what
// differs.
struct SimulationCase {
    const char* what;
    uint8_t writeOpcode;
    std::vector<uint8_t> written;  // empty: a no-data command
    uint8_t senseOpcode;
    // Chooses the key of the read only. The write is sent with kDetail and kUnit in either case,
    // so a controller-wide row passes only if the write finds the read cached under zeros.
    bool controllerWide;
    std::function<std::vector<uint8_t>(std::vector<uint8_t> before, const std::vector<uint8_t>& written)> expected;
};

// A 68-byte record: four bytes of identifier, then 64 of label.
std::vector<uint8_t> labelRecord() {
    _LABEL_LOGICAL_DRIVE label{};
    label.dwLogicalDriveIdentifier = 0xA1B2C3D4;
    const std::string text = "Payroll volume";
    std::copy(text.begin(), text.end(), label.pbLogicalDriveLabel);
    // A marker in the last label byte, well past the end of the text. It shows that the whole
    // 64-byte field is carried over and not just the characters up to the first zero.
    label.pbLogicalDriveLabel[63] = 0x7E;
    return wire(label);
}

// Puts the 16-bit values in low byte first, so a total of 256 becomes 00 01 at offsets 38 and 39.
// Everything not set here stays zero.
std::vector<uint8_t> cacheConfiguration(uint16_t read, uint16_t write, uint16_t total, uint8_t shift) {
    std::vector<uint8_t> c(sizeof(_CACHE_CONFIG_STATUS), 0);
    put(c, 4, {static_cast<uint8_t>(read), static_cast<uint8_t>(read >> 8)});
    put(c, 6, {static_cast<uint8_t>(write), static_cast<uint8_t>(write >> 8)});
    put(c, 38, {static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8)});
    put(c, 217, {shift});
    // Markers where the computed read and write percentages go. If they survive a write, nothing
    // was computed.
    put(c, 224, {0x11, 0x22});
    return c;
}

// Each row caches a read, stages the write and reads again. The second read must show the change
// while the library has still seen one command, the first read.
TEST_F(VirtualState, AStagedWriteIsSeenInTheCachedReadItChanges) {
    const auto becomesWritten = [](std::vector<uint8_t>, const std::vector<uint8_t>& written) { return written; };
    // The cached answer starts with 0x77, the first byte of the recorded pattern, so clearing byte
    // 0 is a visible change and the other 511 bytes must stay.
    const auto unitStatusOk = [](std::vector<uint8_t> before, const std::vector<uint8_t>&) {
        before[0] = 0;
        return before;
    };
    const SimulationCase cases[] = {
        {"block write", 0x30, pattern(512, 0x40), 0x20, false, becomesWritten},
        {"shorter block write", 0x30, pattern(100, 0x41), 0x20, false, becomesWritten},
        {"volume state bypass", 0x52, {}, 0x12, false, unitStatusOk},
        {"media exchange", 0xE0, {}, 0x12, false, unitStatusOk},
        {"label", 0x57, labelRecord(), 0x10, false,
         [](std::vector<uint8_t> before, const std::vector<uint8_t>& written) {
             // The identifier 0xA1B2C3D4 lands low byte first at 26, and the 64 label bytes follow
             // at 30 to 93. The record is therefore moved by 26 bytes within the cached answer,
             // not laid over its start.
             put(before, 26, {0xD4, 0xC3, 0xB2, 0xA1});
             std::copy(written.begin() + 4, written.begin() + 68, before.begin() + 30);
             return before;
         }},
        {"surface delay",
         0x60,
         {0x34, 0x12, 0x99, 0x98},
         0x70,
         true,
         [](std::vector<uint8_t> before, const std::vector<uint8_t>&) {
             // Four bytes are written but only the first two arrive. The 0x99 and 0x98 after them
             // must not reach offsets 102 and 103.
             put(before, 100, {0x34, 0x12});
             return before;
         }},
        {"monitor delay",
         0x62,
         {0x78, 0x56},
         0x72,
         true,
         [](std::vector<uint8_t> before, const std::vector<uint8_t>&) {
             put(before, 4, {0x78, 0x56});
             return before;
         }},
        {"controller parameters", 0x63, pattern(512, 0x63), 0x64, true, becomesWritten},
        {"redundancy parameters", 0x81, pattern(64, 0x81), 0x82, true, becomesWritten},
        {"server name", 0xD6, pattern(32, 0xD6), 0xD7, true, becomesWritten},
        {"cache ratio", 0xC0, cacheConfiguration(64, 192, 256, 0), 0xC1, true,
         [](std::vector<uint8_t>, const std::vector<uint8_t>& written) {
             std::vector<uint8_t> expected = written;
             // 64 of 256 is 25 percent and 192 of 256 is 75, and these replace the markers 0x11
             // and 0x22. The rest of the cached answer is the written configuration.
             put(expected, 224, {25, 75});
             return expected;
         }},
    };
    for (const SimulationCase& c : cases) {
        // Starts every row afresh, otherwise the counts of sent commands and the cached reads of
        // the previous row would carry over.
        SetUp();
        const uint32_t senseDetail = c.controllerWide ? 0 : kDetail;
        const uint16_t senseUnit = c.controllerWide ? 0 : kUnit;
        g_recorded.readData[c.senseOpcode] = pattern(512, 0x77);
        // This read goes to the library and fills the cache entry that the write is to change.
        // Without it the write would be staged with nothing to update.
        const std::vector<uint8_t> before = read(kC, c.senseOpcode, 512, senseDetail, senseUnit).buffer;
        ASSERT_EQ(g_recorded.sent.size(), 1u) << c.what;

        const Bmic w = c.written.empty() ? noData(kC, c.writeOpcode, kDetail, kUnit)
                                         : write(kC, c.writeOpcode, c.written, kDetail, kUnit);
        EXPECT_EQ(w.status, 0u) << c.what;
        const std::vector<uint8_t> expected = c.expected(before, c.written);
        // Asks for just as many bytes as are expected. After the 100-byte block write only those
        // 100 bytes are compared, so this row says nothing about the remaining 412.
        const Bmic after = read(kC, c.senseOpcode, static_cast<uint32_t>(expected.size()), senseDetail, senseUnit);
        EXPECT_EQ(after.buffer, expected) << c.what;
        EXPECT_EQ(g_recorded.sent.size(), 1u) << c.what << ": neither the write nor the read reached the library";
    }
}

// Covers the three forms of entry: a write with data for one unit, a command without data, and a
// controller-wide write. No read is cached beforehand, so staging does not depend on one.
TEST_F(VirtualState, WritesAreStagedUnderTheirKeyWithTheirBytesExtraAndDirection) {
    const std::vector<uint8_t> block = pattern(512, 1);
    EXPECT_EQ(write(kC, 0x30, block, kDetail, kUnit, 0x55).status, 0u);
    EXPECT_EQ(noData(kC, 0xE0, kDetail, kUnit).status, 0u);
    EXPECT_EQ(write(kC, 0x63, pattern(512, 2), kDetail, kUnit, 9).status, 0u);

    const _BMIC_WRITE_CACHE* perUnit = staged(kC, 0x30, kDetail, kUnit);
    ASSERT_NE(perUnit, nullptr);
    EXPECT_EQ(bytesOf(perUnit->data), block);
    EXPECT_EQ(perUnit->extra, 0x55u);
    EXPECT_EQ(perUnit->direction, InfoMgr::kDirectionToDevice);

    const _BMIC_WRITE_CACHE* withoutData = staged(kC, 0xE0, kDetail, kUnit);
    ASSERT_NE(withoutData, nullptr);
    EXPECT_TRUE(withoutData->data.empty());
    EXPECT_EQ(withoutData->direction, InfoMgr::kDirectionNone);

    EXPECT_EQ(staged(kC, 0x63, kDetail, kUnit), nullptr) << "controller-wide writes ignore detail and unit";
    // Found under detail 0 and unit 0 although it was written with kDetail and kUnit. Code that
    // looks up a controller-wide write has to use the zero key.
    ASSERT_NE(staged(kC, 0x63), nullptr);
    EXPECT_EQ(staged(kC, 0x63)->extra, 9u);
    EXPECT_EQ(stateOf(kC).bmicWriteCache.size(), 3u);
    EXPECT_TRUE(stateOf(kL1).bmicWriteCache.empty()) << "staged on the handle written to only";
    EXPECT_TRUE(g_recorded.sent.empty());
}

// The key is made of opcode, detail and unit. Of three writes with the same opcode, the second
// takes the place of the first and the third, for the next unit, gets its own entry, which leaves
// two.
TEST_F(VirtualState, ASecondWriteUnderTheSameKeyReplacesTheFirst) {
    write(kC, 0x57, labelRecord(), kDetail, kUnit);
    std::vector<uint8_t> second = labelRecord();
    // Byte 4 is the first label character, so the two records differ in that byte alone and the
    // comparison tells which of them was kept.
    second[4] = 'Q';
    write(kC, 0x57, second, kDetail, kUnit);
    write(kC, 0x57, labelRecord(), kDetail, kUnit + 1);
    EXPECT_EQ(stateOf(kC).bmicWriteCache.size(), 2u);
    ASSERT_NE(staged(kC, 0x57, kDetail, kUnit), nullptr);
    EXPECT_EQ(bytesOf(staged(kC, 0x57, kDetail, kUnit)->data), second);
}

// A staged write changes only reads that are already in the cache. A read made for the first time
// afterwards goes to the library and returns the controller's bytes without the staged change.
TEST_F(VirtualState, WithoutACachedReadOnlyTheStagingHappens) {
    g_recorded.readData[0x64] = pattern(512, 0x30);
    EXPECT_EQ(write(kC, 0x63, pattern(512, 0x90)).status, 0u);
    EXPECT_NE(staged(kC, 0x63), nullptr);
    EXPECT_TRUE(g_recorded.sent.empty());
    EXPECT_EQ(read(kC, 0x64).buffer, pattern(512, 0x30)) << "the controller does not know the staged change yet";
    EXPECT_EQ(g_recorded.count(0x64), 1u);
}

// The staged copy is compared with what the caller built, so it still holds 0x11 and 0x22 at 224
// and 225, while the caller's own buffer comes back with 25 and 75 there.
TEST_F(VirtualState, TheStagedBytesAreTheCallersWhileTheCallersBufferGetsTheComputedFields) {
    g_recorded.readData[0xC1] = pattern(512, 3);
    read(kC, 0xC1);
    const std::vector<uint8_t> built = cacheConfiguration(64, 192, 256, 0);
    const Bmic w = write(kC, 0xC0, built);
    ASSERT_NE(staged(kC, 0xC0), nullptr);
    EXPECT_EQ(bytesOf(staged(kC, 0xC0)->data), built);
    EXPECT_EQ(w.buffer[224], 25);
    EXPECT_EQ(w.buffer[225], 75);
}

// A refusal must leave everything as it was: status 0x80000004, no staged entry, no command sent
// and the cached configuration unchanged. The label of 67 bytes is one short of its 68, and the
// cache configuration of 225 ends just before the second percentage at offset 225.
TEST_F(VirtualState, WritesThatCannotBeSimulatedAreRefusedAndNeitherStagedNorSent) {
    struct Case {
        const char* what;
        uint8_t opcode;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"logical-drive creation or deletion", 0x51, pattern(512, 1)},
        {"join or split", 0x5E, pattern(512, 1)},
        {"an opcode of no simulation", 0x26, pattern(512, 1)},
        {"configuration too short for its fields", 0x54, pattern(261, 1)},
        {"label too short", 0x57, pattern(67, 1)},
        {"cache configuration too short", 0xC0, pattern(225, 1)},
        {"delay without a buffer", 0x60, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        g_recorded.readData[0x50] = pattern(512, 0x10);
        // Caches a configuration for the same detail and unit as the write. It accounts for the
        // one command counted below and gives a refused write something it could have damaged.
        read(kC, 0x50, 512, kDetail, kUnit);
        const Bmic w =
            c.bytes.empty() ? noData(kC, c.opcode, kDetail, kUnit) : write(kC, c.opcode, c.bytes, kDetail, kUnit);
        EXPECT_EQ(w.status, 0x80000004u) << c.what;
        EXPECT_TRUE(stateOf(kC).bmicWriteCache.empty()) << c.what;
        EXPECT_EQ(g_recorded.sent.size(), 1u) << c.what;
        EXPECT_EQ(read(kC, 0x50, 512, kDetail, kUnit).buffer, pattern(512, 0x10)) << c.what;
    }
}

// These opcodes have no simulated effect, so they may run only while the controller's state and
// the cached view agree. Once a write is staged, running one would act on a state that lacks it,
// and it is refused instead.
TEST_F(VirtualState, TheShortListIsSentWhileNothingIsStagedAndRefusedOnceSomethingIs) {
    const uint8_t passed[] = {0x40, 0x56, 0x89, 0x98, 0x99, 0xC2, 0xD2, 0xD3, 0xF1, 0xF7, 0xE4};
    for (uint8_t opcode : passed) {
        SetUp();
        g_recorded.readData[0x11] = pattern(512, 0x11);
        read(kC, 0x11);
        // Queued after the read of 0x11, so that the answer goes to the command under test. Queued
        // earlier it would be used up by that read.
        g_recorded.answers.push_back({0x8000AB01, 0, 0});
        const Bmic sentAtOnce = noData(kC, opcode, kDetail, kUnit);
        EXPECT_EQ(sentAtOnce.status, 0x8000AB01u) << "the library's own result, opcode " << int(opcode);
        // Entry 0 is the read that filled the cache and entry 1 is the command itself, with its
        // detail and unit passed on as given.
        ASSERT_EQ(g_recorded.sent.size(), 2u) << int(opcode);
        EXPECT_EQ(g_recorded.sent[1].opcode, opcode);
        EXPECT_EQ(g_recorded.sent[1].direction, InfoMgr::kDirectionNone);
        EXPECT_EQ(g_recorded.sent[1].detail, kDetail);
        EXPECT_EQ(g_recorded.sent[1].unit, kUnit);
        // This read has to reach the library again, which makes the count 2. The cached answer is
        // dropped even though the command came back with an error status.
        read(kC, 0x11);
        EXPECT_EQ(g_recorded.count(0x11), 2u) << "a command sent through leaves no stale read, opcode " << int(opcode);

        // Stages one write so that the same opcode is now refused. Its count stays at 1, the
        // command sent before.
        write(kC, 0x63, pattern(512, 1));
        EXPECT_EQ(noData(kC, opcode, kDetail, kUnit).status, 0x80000004u) << int(opcode);
        EXPECT_EQ(g_recorded.count(opcode), 1u) << int(opcode);
        EXPECT_NE(staged(kC, 0x63), nullptr) << "the refusal keeps what is staged";
    }
}

// Staged writes are kept per handle, so one on kD does not hold back a command on kC.
TEST_F(VirtualState, OnlyTheHandlesOwnStagedWritesHoldBackTheShortList) {
    write(kD, 0x63, pattern(512, 1));
    EXPECT_EQ(noData(kC, 0xF1).status, 0u);
    EXPECT_EQ(g_recorded.count(0xF1), 1u);
}

// Two ways past the staging: the pass-through flag on a single command, and a policy with the
// virtual state off. Each raises the library's count of 0x63 by one and leaves the staged writes
// empty.
TEST_F(VirtualState, PassThroughWritesAndWritesWithTheStateOffGoToTheLibrary) {
    EXPECT_EQ(
        send(kC, 0x63, InfoMgr::kDirectionToDevice, pattern(512, 1), 0, 0, 0, InfoMgr::kCacheFlagPassThrough).status,
        0u);
    EXPECT_EQ(g_recorded.count(0x63), 1u);
    EXPECT_TRUE(stateOf(kC).bmicWriteCache.empty());
    setPolicy(0, 1, 0, 0);
    EXPECT_EQ(write(kC, 0x63, pattern(512, 1)).status, 0u);
    EXPECT_EQ(g_recorded.count(0x63), 2u);
    EXPECT_TRUE(stateOf(kC).bmicWriteCache.empty());
}

// A configuration with the given layout and geometry; blocks per drive preset
// to a marker, to see whether it was computed.
_LOGICAL_DRIVE_CONFIG configuration(uint16_t faultTolerance, uint8_t distribution, uint16_t assigned, uint8_t groups,
                                    uint16_t stripe, uint16_t cylinders, uint8_t heads, uint8_t sectors,
                                    uint64_t bigBlocks) {
    // Zeroed first, so the drive and spare maps are empty and the offsets of the extended maps are
    // 0 until a test sets them.
    _LOGICAL_DRIVE_CONFIG c{};
    c.wFaultToleranceMode = faultTolerance;
    c.bDataDistributionMode = distribution;
    c.wAssignedDrives = assigned;
    c.bNumberOfParityGroups = groups;
    c.wDistribution = stripe;
    c.logicalDriveParamTable.wMaxCylinders = cylinders;
    c.logicalDriveParamTable.bMaxHeads = heads;
    c.logicalDriveParamTable.bSectorsPerTrack = sectors;
    c.qwBigBlocksInLogicalDrive = bigBlocks;
    // Also a marker. Whenever the geometry is computed it is replaced, either by 0xFFFFFFFF or by
    // the product of cylinders, heads and sectors.
    c.dwBlocksOnVolume = 0x0BADF00D;
    c.dwBlocksPerDrive = 0xDEADBEEF;
    return c;
}

// With 0xFFFF cylinders the 64-bit size counts. RAID 5 over 4 has three data drives, so a row is 3
// * 32 = 96 blocks: 3000000 is 31250 rows, and 32 blocks more add a whole stripe per drive. RAID
// 1+0 has rows of 32, and 1005 is 31 rows and 13 blocks, of which just the 13 are added. With
// other cylinder counts the product is the size: 1000 * 255 * 63 = 16065000.
TEST(LogicalDriveGeometry, SizesFollowTheLayout) {
    struct Case {
        const char* what;
        _LOGICAL_DRIVE_CONFIG c;
        uint32_t blocksOnVolume;
        // Becomes 0 when the size comes from cylinders, heads and sectors, even if the
        // configuration held a value, as the 77 in the fourth row.
        uint64_t bigBlocks;
        uint32_t blocksPerDrive;
    } cases[] = {
        {"RAID 5 over 4, a whole number of stripe rows", configuration(3, 2, 4, 0, 32, 0xFFFF, 0, 0, 3000000),
         0xFFFFFFFF, 3000000, 1000000},
        {"RAID 5 over 4, a partial stripe row", configuration(3, 2, 4, 0, 32, 0xFFFF, 0, 0, 3000032), 0xFFFFFFFF,
         3000032, 1000032},
        {"RAID 1+0 keeps the blocks past the last stripe", configuration(2, 0, 4, 0, 16, 0xFFFF, 0, 0, 1005),
         0xFFFFFFFF, 1005, 16 * 31 + 13},
        {"cylinders, heads and sectors give the size", configuration(0, 0, 2, 0, 128, 1000, 255, 63, 77), 16065000, 0,
         128 * (16065000 / 256 + 1)},
        {"no stripe size: blocks per drive untouched", configuration(0, 0, 2, 0, 0, 10, 2, 3, 0), 60, 0, 0xDEADBEEF},
        {"no parity groups: blocks per drive untouched", configuration(3, 0, 6, 0, 16, 10, 2, 3, 0), 60, 0, 0xDEADBEEF},
    };
    for (Case& c : cases) {
        std::vector<uint8_t> bytes = wire(c.c);
        UpdateLogicalDriveGeometry(bytes.data(), static_cast<uint32_t>(bytes.size()));
        _LOGICAL_DRIVE_CONFIG after;
        // Copied out because the byte vector gives no guarantee of being aligned for the
        // structure.
        std::memcpy(&after, bytes.data(), sizeof after);
        EXPECT_EQ(valueOf(after.dwBlocksOnVolume), c.blocksOnVolume) << c.what;
        EXPECT_EQ(valueOf(after.qwBigBlocksInLogicalDrive), c.bigBlocks) << c.what;
        EXPECT_EQ(valueOf(after.dwBlocksPerDrive), c.blocksPerDrive) << c.what;
    }
}

TEST(LogicalDriveGeometry, ABufferShortOfTheFieldsIsLeftAlone) {
    std::vector<uint8_t> bytes = wire(configuration(3, 2, 4, 0, 32, 0xFFFF, 0, 0, 3000000));
    const std::vector<uint8_t> before = bytes;
    // The vector has its full size and only the stated length is short. Comparing all of it shows
    // that nothing is written, neither before byte 80 nor after.
    UpdateLogicalDriveGeometry(bytes.data(), 80);
    EXPECT_EQ(bytes, before);
}

// RAID 60 over 12 drives in 2 groups keeps 12 - 2 * 2 = 8, RAID 50 over 9 in 3 groups keeps 9 - 3
// = 6. Mode 5 with 4 drives in 2 groups gives 0, and 2 drives in 3 groups also give 0 where the
// unsigned difference would wrap. Half of 5 mirrored drives is rounded down to 2. A fault
// tolerance not known to the function, here 9, counts every drive.
TEST(LogicalDriveGeometry, DataDrivesPerFaultTolerance) {
    struct Case {
        uint16_t faultTolerance, assigned;
        uint8_t distribution;
        uint16_t groups, expected;
    } cases[] = {
        // Parity groups count groups: RAID 60 gives up two drives per group, RAID 50 one, as
        // the drive-count rules of new logical drives and the controller's own answers have it.
        {5, 8, 2, 0, 6}, {5, 12, 0, 2, 8}, {5, 12, 0, 3, 6}, {5, 4, 0, 2, 0}, {4, 8, 2, 0, 3},
        {4, 8, 0, 0, 3}, {3, 4, 2, 0, 3},  {3, 6, 0, 2, 4},  {3, 9, 0, 3, 6}, {3, 6, 0, 0, 0},
        {3, 2, 0, 3, 0}, {2, 5, 0, 0, 2},  {1, 5, 0, 0, 4},  {0, 3, 0, 0, 3}, {9, 7, 2, 1, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dataDriveCount(c.faultTolerance, c.assigned, c.distribution, c.groups), c.expected)
            << "fault tolerance " << c.faultTolerance << ", " << c.assigned << " drives, mode " << int(c.distribution)
            << ", groups " << c.groups;
}

// Rounds to the nearest multiple of five: 27 percent becomes 25 and 28 becomes 30, so the two need
// not add up to 100. A total of 0 cannot be divided by and leaves the markers 0x11 and 0x22. The
// row with shift 16 must still give 100: 0xFFFF shifted by 16 is 0xFFFF0000, and a hundred times
// that no longer fits 32 bits.
TEST_F(VirtualState, CacheRatioPercentagesAreRoundedToFives) {
    struct Case {
        uint16_t read, write, total;
        uint8_t shift, readPercent, writePercent;
    } cases[] = {
        {64, 192, 256, 0, 25, 75},       {27, 28, 100, 0, 25, 30},   {1, 3, 4, 4, 25, 75},
        {0xFFFF, 0, 0xFFFF, 16, 100, 0}, {12, 13, 0, 0, 0x11, 0x22},
    };
    for (const Case& c : cases) {
        SetUp();
        // Puts a cache configuration into the cache first, since only a cached read is changed by
        // the write.
        read(kC, 0xC1);
        write(kC, 0xC0, cacheConfiguration(c.read, c.write, c.total, c.shift));
        const Bmic after = read(kC, 0xC1, sizeof(_CACHE_CONFIG_STATUS));
        EXPECT_EQ(after.buffer[224], c.readPercent) << c.read << "/" << c.total << " shift " << int(c.shift);
        EXPECT_EQ(after.buffer[225], c.writePercent) << c.write << "/" << c.total << " shift " << int(c.shift);
    }
}

// One configuration write changes two cached reads of the same unit, the configuration (0x50) and
// the identify data (0x10). The two commands counted at the end are the reads that filled the
// cache.
TEST_F(VirtualState, AConfigurationChangeUpdatesTheCachedConfigurationAndIdentifyData) {
    _LOGICAL_DRIVE_CONFIG old = configuration(0, 0, 2, 0, 16, 0xFFFF, 0, 0, 1000);
    g_recorded.readData[0x50] = wire(old);
    g_recorded.readData[0x10] = pattern(512, 0x10);
    read(kC, 0x50, 512, kDetail, kUnit);
    const std::vector<uint8_t> identifyBefore = read(kC, 0x10, 512, kDetail, kUnit).buffer;

    _LOGICAL_DRIVE_CONFIG change = configuration(0x0103, 2, 4, 0, 32, 0xFFFF, 0, 0, 3000000);
    change.logicalDriveParamTable.bTranslationSignature = 0xA0;
    const Bmic w = write(kC, 0x54, wire(change), kDetail, kUnit);
    ASSERT_EQ(w.status, 0u);

    _LOGICAL_DRIVE_CONFIG computed;
    std::memcpy(&computed, w.buffer.data(), sizeof computed);
    // The whole 16-bit value is compared, so 0x0103 is not taken as 3 and no parity is deducted. A
    // row is 4 * 32 = 128 blocks, and 3000000 is 23437 rows and a part, which gives 32 * 23438 =
    // 750016. With three data drives it would be 1000000.
    EXPECT_EQ(valueOf(computed.dwBlocksPerDrive), 32u * (3000000 / 128 + 1))
        << "fault tolerance 0x0103: all 4 drives hold data";
    // The staged bytes keep the 0xDEADBEEF marker, while the caller's buffer and the cached
    // configuration both hold the computed values.
    EXPECT_EQ(bytesOf(staged(kC, 0x54, kDetail, kUnit)->data), wire(change));
    EXPECT_EQ(read(kC, 0x50, 512, kDetail, kUnit).buffer, w.buffer);

    std::vector<uint8_t> identify = identifyBefore;
    // Expected identify data, built on the old bytes so that every offset not named here must be
    // unchanged. The 32-bit size at offset 2 is 0xFFFFFFFF because the cylinders are 0xFFFF.
    put(identify, 2, {0xFF, 0xFF, 0xFF, 0xFF});
    std::copy(w.buffer.begin() + 30, w.buffer.begin() + 46, identify.begin() + 6);
    // Only the low byte of the fault tolerance 0x0103 fits here.
    identify[22] = 0x03;
    // 3000000 is 0x2DC6C0, stored low byte first in eight bytes.
    put(identify, 94, {0xC0, 0xC6, 0x2D, 0, 0, 0, 0, 0});
    EXPECT_EQ(read(kC, 0x10, 512, kDetail, kUnit).buffer, identify);
    EXPECT_EQ(g_recorded.sent.size(), 2u);
}

// 3000032 blocks are 31250 rows of 96 and one partial row, so each drive holds 31251 * 32 =
// 1000032. The computed values must be in the cached read, not just in the caller's buffer.
TEST_F(VirtualState, AConfigurationChangeRecomputesBlocksPerDrive) {
    read(kC, 0x50, 512, kDetail, kUnit);
    const Bmic w = write(kC, 0x54, wire(configuration(3, 2, 4, 0, 32, 0xFFFF, 0, 0, 3000032)), kDetail, kUnit);
    _LOGICAL_DRIVE_CONFIG cached;
    const std::vector<uint8_t> after = read(kC, 0x50, 512, kDetail, kUnit).buffer;
    std::memcpy(&cached, after.data(), sizeof cached);
    EXPECT_EQ(valueOf(cached.dwBlocksPerDrive), 1000032u);
    EXPECT_EQ(valueOf(cached.dwBlocksOnVolume), 0xFFFFFFFFu);
    EXPECT_EQ(after, w.buffer);
}

// Drive roles: identify data cached per drive, a configuration change marks
// the drives whose role it changes.
class DriveRoles : public VirtualState {
protected:
    // Offset of the flag byte in a drive's identify data. In the tests below 0x20 goes with a data
    // drive and 0x40 with a spare, and the other bits have to survive a change of role.
    static constexpr uint32_t kFlags = 104;

    // Caches identify data of the drive under the detail and unit its reads use.
    void cacheDrive(uint32_t detail, uint16_t unit, uint8_t flags) {
        std::vector<uint8_t> data = pattern(2048, 0x15);
        data[kFlags] = flags;
        // The recorded answer is shared by all drives, so it is replaced and read at once for
        // each. The copies cached earlier keep their own flags.
        g_recorded.readData[0x15] = data;
        read(kC, 0x15, 2048, detail, unit);
    }
    // Looks into the cache itself instead of reading, so an entry that is absent fails the test
    // and is not fetched from the library. It then returns 0xFF, which no test expects, instead of
    // using the end iterator.
    uint8_t flagsOf(uint32_t detail, uint16_t unit) {
        BMIC_KEY key;
        MAKE_BMIC_KEY(key, 0x15, detail, unit);
        auto found = stateOf(kC).bmicReadCache.find(key);
        EXPECT_NE(found, stateOf(kC).bmicReadCache.end());
        return found == stateOf(kC).bmicReadCache.end() ? 0xFF : static_cast<uint8_t>(found->second.data[kFlags]);
    }
    void cacheController(bool sas) {
        std::vector<uint8_t> identify(512, 0);
        // The two values differ in bit 0x20, which decides whether drive numbers start at 0 or at
        // 128.
        identify[145] = sas ? 0x21 : 0x01;
        g_recorded.readData[0x11] = identify;
        read(kC, 0x11);
    }
    // The old configuration has to be cached before the new one is written, because a change of
    // role is found by comparing the two. Drives must be cached before this call as well, since
    // only cached identify data can be marked.
    void change(const _LOGICAL_DRIVE_CONFIG& before, const _LOGICAL_DRIVE_CONFIG& after) {
        g_recorded.readData[0x50] = wire(before);
        read(kC, 0x50, 512, kDetail, kUnit);
        ASSERT_EQ(write(kC, 0x54, wire(after), kDetail, kUnit).status, 0u);
    }
    // One bit per drive, lowest bit first: drive 9 sets bit 1 of byte 1, drive 200 bit 0 of byte
    // 25. The caller makes sure that the map is long enough.
    static void mark(uint8_t* map, unsigned drive) { map[drive / 8] |= static_cast<uint8_t>(1u << (drive % 8)); }
};

// Runs the same four changes of role under each way of addressing a drive. If the detail were
// worked out wrongly, the cached entry would not be found and its flags would stay as they were.
TEST_F(DriveRoles, ADriveWhoseRoleChangesGetsItsNewFlags) {
    struct Case {
        const char* what;
        bool sasFlag, identifyCached, external;
        uint32_t detailOfDrive3;
    } cases[] = {
        {"parallel controller: drive numbers from 128", false, true, false, 131u << 24},
        {"SAS controller", true, true, false, 3u << 24},
        {"no controller identify: taken as SAS", false, false, false, 3u << 24},
        {"external controller: detail bytes reversed", false, true, true, 131u},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.identifyCached) cacheController(c.sasFlag);
        if (c.external) {
            uint8_t record[sizeof(_INFOMGR_REMOTE_DEVICE_INFO)];
            uint32_t size = sizeof record;
            // Asks for the remote device information of the handle before any write. The external
            // row then expects details in reversed byte order.
            ASSERT_EQ(InfoMgrGetObjectInfo2(handleOf(kC), InfoMgr::kInfoRemoteDevice, 0, record, &size), 0u);
        }
        // Numbering from 128 needs a cached controller identify without the SAS bit. With none
        // cached the base is 0, as for SAS.
        const uint32_t base = c.identifyCached && !c.sasFlag ? 128 : 0;
        auto detailOf = [&](unsigned drive) {
            uint32_t detail = (drive + base) << 24;
            return c.external ? ChangeDWordOrder(detail) : detail;
        };
        // Checks the helper against the value written out in the row: drive 3 with base 128 is
        // 131, or 0x83000000, and reversed it is 0x00000083.
        ASSERT_EQ(detailOf(3), c.detailOfDrive3);
        cacheDrive(detailOf(3), 0, 0x40 | 0x01);  // spare, becomes a data drive
        cacheDrive(detailOf(5), 0, 0x40);         // data drive before and after: flags kept as they are
        cacheDrive(detailOf(7), 0, 0x20 | 0x80);  // data drive, leaves the logical drive
        cacheDrive(detailOf(9), 0, 0x00);         // becomes a spare

        _LOGICAL_DRIVE_CONFIG before = configuration(0, 0, 2, 0, 16, 10, 2, 3, 0), after = before;
        mark(before.pbBigSpareAssignmentMap, 3);
        mark(before.pbBigDriveAssignmentMap, 5);
        mark(before.pbBigDriveAssignmentMap, 7);
        mark(after.pbBigDriveAssignmentMap, 3);
        mark(after.pbBigDriveAssignmentMap, 5);
        mark(after.pbBigSpareAssignmentMap, 9);
        change(before, after);

        // 0x41 loses the spare bit, gains the data bit and keeps 0x01.
        EXPECT_EQ(flagsOf(detailOf(3), 0), 0x21) << c.what;
        EXPECT_EQ(flagsOf(detailOf(5), 0), 0x40) << c.what;
        // 0xA0 loses the data bit and keeps 0x80, as the drive is in neither map afterwards.
        EXPECT_EQ(flagsOf(detailOf(7), 0), 0x80) << c.what;
        EXPECT_EQ(flagsOf(detailOf(9), 0), 0x40) << c.what;
    }
}

TEST_F(DriveRoles, ExtendedMapsCountOnlyWithinTheirConfiguration) {
    cacheController(false);
    // Drive 200 of a parallel controller is index 328: detail 0x48 in the top byte, unit 0x100.
    cacheDrive(0x48u << 24, 0x100, 0x00);
    cacheDrive(0x49u << 24, 0x100, 0x00);

    _LOGICAL_DRIVE_CONFIG before = configuration(0, 0, 2, 0, 16, 10, 2, 3, 0);
    // 256 devices take 32 bytes per map, so the two maps fill 300 to 331 and 340 to 371 without
    // touching.
    before.wMaximumPhysicalDevicesSupported = 256;
    before.wOffsetToExtendedDriveAssignmentMap = 300;
    before.wOffsetToExtendedSpareAssignmentMap = 340;
    _LOGICAL_DRIVE_CONFIG after = before;
    // The extended maps are found by offset and not by a named field, so the bits are set in the
    // byte image, which is then copied back into the structure.
    std::vector<uint8_t> afterBytes = wire(after);
    mark(afterBytes.data() + 300, 200);
    mark(afterBytes.data() + 340, 201);
    std::memcpy(&after, afterBytes.data(), sizeof after);
    change(before, after);
    EXPECT_EQ(flagsOf(0x48u << 24, 0x100), 0x20);
    EXPECT_EQ(flagsOf(0x49u << 24, 0x100), 0x40);

    // A map that would run past the end of the configuration is not read, not even its first bytes.
    SetUp();
    cacheController(false);
    // Drive 0 of a parallel controller is index 128, which is detail 0x80 in the top byte and unit
    // 0.
    cacheDrive(0x80u << 24, 0, 0x00);
    _LOGICAL_DRIVE_CONFIG beyond = before;
    // 490 plus 32 bytes ends at 522, beyond the 512 of the configuration. The bit for drive 0 lies
    // in the first byte of the map, still inside, yet the flags must stay 0.
    beyond.wOffsetToExtendedDriveAssignmentMap = 490;
    std::vector<uint8_t> beyondBytes = wire(beyond);
    mark(beyondBytes.data() + 490, 0);
    std::memcpy(&beyond, beyondBytes.data(), sizeof beyond);
    change(before, beyond);
    EXPECT_EQ(flagsOf(0x80u << 24, 0), 0x00);
}

// The new configuration keeps its maps elsewhere than the old one. Read at the old offsets, its
// maps would appear empty and drive 200 would seem to leave the logical drive.
TEST_F(DriveRoles, EachConfigurationsExtendedMapsAreReadAtItsOwnOffsets) {
    cacheController(false);
    cacheDrive(0x48u << 24, 0x100, 0x40);  // drive 200: data before and after, stale flags kept
    cacheDrive(0x49u << 24, 0x100, 0x40);  // drive 201: spare, becomes a data drive

    _LOGICAL_DRIVE_CONFIG before = configuration(0, 0, 2, 0, 16, 10, 2, 3, 0);
    before.wMaximumPhysicalDevicesSupported = 256;
    before.wOffsetToExtendedDriveAssignmentMap = 300;
    before.wOffsetToExtendedSpareAssignmentMap = 340;
    _LOGICAL_DRIVE_CONFIG after = before;
    after.wOffsetToExtendedDriveAssignmentMap = 380;
    after.wOffsetToExtendedSpareAssignmentMap = 420;
    std::vector<uint8_t> beforeBytes = wire(before), afterBytes = wire(after);
    mark(beforeBytes.data() + 300, 200);
    mark(beforeBytes.data() + 340, 201);
    mark(afterBytes.data() + 380, 200);
    mark(afterBytes.data() + 380, 201);
    std::memcpy(&before, beforeBytes.data(), sizeof before);
    std::memcpy(&after, afterBytes.data(), sizeof after);
    change(before, after);
    // Drive 200 holds data before and after, so its role does not change and the 0x40 is not
    // corrected to 0x20. Flags are rewritten on a change only.
    EXPECT_EQ(flagsOf(0x48u << 24, 0x100), 0x40);
    EXPECT_EQ(flagsOf(0x49u << 24, 0x100), 0x20);
}

}  // namespace virtual_state_test
