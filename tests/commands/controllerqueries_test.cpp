// Bus scan, physical LUN report and serial output buffer against scripted replies.
#include <gtest/gtest.h>

#include "commands/cissscan.h"
#include "commands/readsob.h"
#include "commands/reportphysicallunstype2.h"
#include "tests/commands/scripted_scsi_device.h"

#include <cstring>

namespace {

// Counts through begin() and end(), so the tests see what a caller can reach; an empty report
// gives 0.
long entryCount(const ReportPhysicalLunsType2& report) {
    long count = 0;
    for (auto it = report.begin(); it != report.end(); ++it) ++count;
    return count;
}

// Builds the eight-byte reply to the first read: the list length big-endian in bytes 0 to 3 and
// the format in byte 4. The length leaves out these eight bytes, so 48 announces two entries of 24
// bytes and the whole list takes 56.
std::vector<uint8_t> lunHeader(uint32_t listLength, uint8_t format) {
    std::vector<uint8_t> header(8, 0);
    putBigEndian32(header, 0, listLength);
    header[4] = format;
    return header;
}

// The announced length and the entries are set independently, so a reply can hold more entries
// than its header admits to.
std::vector<uint8_t> lunList(uint32_t listLength, const std::vector<uint8_t>& deviceTypes) {
    std::vector<uint8_t> list = lunHeader(listLength, 2);
    for (size_t i = 0; i < deviceTypes.size(); ++i) {
        std::vector<uint8_t> entry(24, 0);
        // The first address byte numbers the entries from 0x40, which lets a test check that their
        // order is kept.
        entry[0] = static_cast<uint8_t>(0x40 + i);
        entry[16] = deviceTypes[i];
        list.insert(list.end(), entry.begin(), entry.end());
    }
    return list;
}

TEST(CISSScan, SendsASixteenByteScanWithoutData) {
    ScriptedScsiDevice device;
    CISSScan scan;
    EXPECT_TRUE(scan(device));
    ASSERT_EQ(device.seen.size(), 1u);
    std::vector<uint8_t> expected(16, 0);
    expected[0] = 0x02;
    EXPECT_EQ(device.seen[0].cdb, expected);
    EXPECT_EQ(device.seen[0].transferType, 3u);
    EXPECT_FALSE(device.seen[0].hasBuffer);
    EXPECT_EQ(device.seen[0].bufferLength, 0u);
}

TEST(CISSScan, ARefusedScanFailsWithItsSense) {
    ScriptedScsiDevice device;
    // The scripted failure carries sense key 5, which has to come out of bSenseKey() unchanged.
    device.fail(5);
    CISSScan scan;
    EXPECT_FALSE(scan(device));
    EXPECT_EQ(scan.bSenseKey(), 5);
}

TEST(ReportPhysicalLunsType2, ReadsTheHeaderThenTheWholeListAndKeepsEntriesAsReceived) {
    ScriptedScsiDevice device;
    device.reply(lunHeader(48, 2));
    device.reply(lunList(48, {6, 5}));
    ReportPhysicalLunsType2 report;
    ASSERT_TRUE(report(device));
    ASSERT_EQ(device.seen.size(), 2u);
    // Byte 9 carries the size of the read: 8 for the header alone, then 56, which is the announced
    // 48 plus the header read again in front of the entries.
    EXPECT_EQ(device.seen[0].cdb, (std::vector<uint8_t>{0xC3, 0x02, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}));
    EXPECT_EQ(device.seen[1].cdb, (std::vector<uint8_t>{0xC3, 0x02, 0, 0, 0, 0, 0, 0, 0, 56, 0, 0}));
    EXPECT_EQ(device.seen[1].bufferLength, 56u);
    ASSERT_EQ(entryCount(report), 2);
    auto it = report.begin();
    EXPECT_EQ(it->bLunAddress[0], 0x40);
    EXPECT_EQ(it->bDeviceType, ReportPhysicalLunsType2::DEVICE_TYPE_ENCLOSURE_PROCESSOR);
    ++it;
    EXPECT_EQ(it->bLunAddress[0], 0x41);
    EXPECT_EQ(it->bDeviceType, ReportPhysicalLunsType2::DEVICE_TYPE_EXPANDER);
}

TEST(ReportPhysicalLunsType2, AListReadRefusedAfterTheHeaderStillBringsItsSense) {
    ScriptedScsiDevice device;
    device.reply(lunHeader(48, 2));
    device.fail(5);
    ReportPhysicalLunsType2 report;
    EXPECT_FALSE(report(device));
    // Two exchanges show that the header was accepted, so the sense key checked next can only come
    // from the refused list read.
    ASSERT_EQ(device.seen.size(), 2u);
    EXPECT_EQ(report.bSenseKey(), 5);
}

struct LunCountCase {
    uint32_t listLength;
    long entries;
};

class LunCount : public ::testing::TestWithParam<LunCountCase> {};

TEST_P(LunCount, CountsWholeEntriesOfTheAnnouncedLength) {
    ScriptedScsiDevice device;
    device.reply(lunHeader(GetParam().listLength, 2));
    // Three entries are scripted whatever length is announced, so the count has to follow the
    // header. With 48 the third entry is in the reply but must not be counted.
    device.reply(lunList(GetParam().listLength, {1, 2, 3}));
    ReportPhysicalLunsType2 report;
    EXPECT_TRUE(report(device));
    // An announced length of 0 still leads to the second read; an empty list takes no shortcut.
    EXPECT_EQ(device.seen.size(), 2u);
    EXPECT_EQ(entryCount(report), GetParam().entries);
}

// An entry takes 24 bytes and a partial one is dropped: 23 gives none, 50 gives two with two bytes
// left over, and 72 gives exactly three.
INSTANTIATE_TEST_SUITE_P(Lengths, LunCount,
                         ::testing::Values(LunCountCase{0, 0}, LunCountCase{23, 0}, LunCountCase{48, 2},
                                           LunCountCase{50, 2}, LunCountCase{72, 3}));

TEST(ReportPhysicalLunsType2, AnotherFormatFailsCleanlyAfterOneExchange) {
    ScriptedScsiDevice device;
    device.reply(lunHeader(48, 0));
    ReportPhysicalLunsType2 report;
    EXPECT_FALSE(report(device));
    EXPECT_EQ(device.seen.size(), 1u);
    // The exchange itself went well, so the SCSI status stays 0. A caller learns of the
    // unsupported format from the false result and the empty report, not from the status.
    EXPECT_EQ(report.bScsiStatus(), 0);
    EXPECT_EQ(report.begin(), report.end());
}

TEST(ReportPhysicalLunsType2, AnImpossibleListLengthIsRefusedWithoutASecondExchange) {
    ScriptedScsiDevice device;
    // In 32 bits this length plus the eight header bytes would wrap round to 7, so it has to be
    // turned down before a read is sized from it.
    device.reply(lunHeader(0xFFFFFFFF, 2));
    ReportPhysicalLunsType2 report;
    EXPECT_FALSE(report(device));
    EXPECT_EQ(device.seen.size(), 1u);
}

TEST(ReportPhysicalLunsType2, AFailedListReadAddsNothingAndReportsItsStatus) {
    ScriptedScsiDevice device;
    device.reply(lunHeader(24, 2));
    device.fail(4);
    ReportPhysicalLunsType2 report;
    EXPECT_FALSE(report(device));
    EXPECT_EQ(report.bSenseKey(), 4);
    // The header had announced one entry, but none may appear when its data never arrived.
    EXPECT_EQ(report.begin(), report.end());
}

TEST(ReportPhysicalLunsType2, EachRunAppends) {
    ScriptedScsiDevice device;
    // One report object serves both runs and keeps the entry of the first, so the total is two. A
    // caller who wants only the current list needs a fresh object.
    ReportPhysicalLunsType2 report;
    for (int run = 0; run < 2; ++run) {
        device.reply(lunHeader(24, 2));
        device.reply(lunList(24, {6}));
        ASSERT_TRUE(report(device));
    }
    EXPECT_EQ(entryCount(report), 2);
}

// A serial output buffer as the controller sends it: header words big-endian.
std::vector<uint8_t> serialOutput(uint32_t version, uint32_t length, const char* text, bool signed_ = true) {
    // The length is both the size of the reply and the value announced at byte 8. It must be at
    // least 28, because the last header word fills bytes 24 to 27.
    std::vector<uint8_t> buffer(length, 0);
    putBigEndian32(buffer, 0, version);
    if (signed_) {
        buffer[4] = 0xA5;
        buffer[5] = 0xA5;
        buffer[6] = 0x5A;
        buffer[7] = 0x5A;
    }
    putBigEndian32(buffer, 8, length);
    // Its four bytes all differ, so a test can tell whether this header word was converted to host
    // order.
    putBigEndian32(buffer, 24, 0x11223344);
    // Text starts behind the 1024 header bytes and is cut to the room left, without a terminator:
    // a length of 1028 takes four characters. At 1024 there is no room, and indexing the buffer
    // there would be out of range.
    if (length > 1024) std::memcpy(&buffer[1024], text, std::min<size_t>(std::strlen(text), length - 1024));
    return buffer;
}

// Reads the word in the host's own order, so a match with a plain number shows that the big-endian
// original was converted. Copying avoids any need for alignment.
uint32_t hostWord(const unsigned char* buffer, size_t offset) {
    uint32_t value;
    std::memcpy(&value, buffer + offset, 4);
    return value;
}

// The length goes into bytes 6 to 8, high byte first, so 2048 becomes 0, 8, 0. Three bytes hold at
// most 0xFFFFFF.
std::vector<uint8_t> readBufferCdb(uint32_t length) {
    return {0x3C,
            0x05,
            0,
            0,
            0,
            0,
            static_cast<uint8_t>(length >> 16),
            static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length),
            0};
}

TEST(ReadSOB, ReadsTheHeaderThenTheAnnouncedLengthUntilItStaysTheSame) {
    ScriptedScsiDevice device;
    // Each reply sets the size of the next read: 1024 bytes announce 2048, those announce 3072,
    // and the third read ends the loop by announcing 3072 again.
    device.reply(serialOutput(2, 2048, "boot"));
    device.reply(serialOutput(2, 3072, "boot ok"));
    device.reply(serialOutput(2, 3072, "boot ok!"));
    ReadSOB read;
    ASSERT_TRUE(read(device));
    ASSERT_EQ(device.seen.size(), 3u);
    EXPECT_EQ(device.seen[0].cdb, readBufferCdb(1024));
    EXPECT_EQ(device.seen[1].cdb, readBufferCdb(2048));
    EXPECT_EQ(device.seen[2].cdb, readBufferCdb(3072));
    ASSERT_NE(read.pBuffer(), nullptr);
    EXPECT_EQ(hostWord(read.pBuffer(), 8), 3072u);
    // The last two replies have the same length but different text, so this also shows that the
    // latest read is the one kept.
    EXPECT_EQ(std::memcmp(read.pBuffer() + 1024, "boot ok!", 8), 0) << "newer formats keep their text as received";
    EXPECT_EQ(read.length(), 3072u);
}

TEST(ReadSOB, ALengthOfOneHeaderIsReadTwice) {
    ScriptedScsiDevice device;
    device.reply(serialOutput(2, 1024, ""));
    device.reply(serialOutput(2, 1024, ""));
    ReadSOB read;
    ASSERT_TRUE(read(device));
    // The first read already held everything, yet a second one is needed to see the length
    // repeated.
    EXPECT_EQ(device.seen.size(), 2u);
    EXPECT_EQ(hostWord(read.pBuffer(), 24), 0x11223344u);
}

TEST(ReadSOB, AVersionOneBufferIsConvertedWordByWordThroughout) {
    ScriptedScsiDevice device;
    device.reply(serialOutput(1, 1028, "ABCD"));
    device.reply(serialOutput(1, 1028, "ABCD"));
    ReadSOB read;
    ASSERT_TRUE(read(device));
    // The first character lands in the highest byte, giving 0x41424344; a little-endian host
    // therefore holds the text as DCBA in memory.
    const uint32_t expected = (uint32_t('A') << 24) | (uint32_t('B') << 16) | (uint32_t('C') << 8) | 'D';
    EXPECT_EQ(hostWord(read.pBuffer(), 1024), expected);
}

TEST(ReadSOB, ABufferWithoutTheSignatureStaysAsReceived) {
    ScriptedScsiDevice device;
    std::vector<uint8_t> unsigned_ = serialOutput(2, 1024, "", false);
    // Read in host order its length field says 1024 only on a big-endian host; say it natively.
    const uint32_t length = 1024;
    std::memcpy(&unsigned_[8], &length, 4);
    device.reply(unsigned_);
    device.reply(unsigned_);
    ReadSOB read;
    ASSERT_TRUE(read(device));
    // Comparing all 1024 bytes would reveal a conversion of any header word, including the one at
    // byte 24.
    EXPECT_EQ(std::memcmp(read.pBuffer(), unsigned_.data(), 1024), 0);
}

TEST(ReadSOB, AFailedReadKeepsNoBuffer) {
    ScriptedScsiDevice device;
    device.reply(serialOutput(2, 2048, ""));
    // The failure hits the second read, after a good header has arrived; not even that header may
    // stay available.
    device.fail(3);
    ReadSOB read;
    EXPECT_FALSE(read(device));
    EXPECT_EQ(read.pBuffer(), nullptr);
    EXPECT_EQ(read.bSenseKey(), 3);
}

TEST(ReadSOB, AFailedRunDropsTheBufferOfAnEarlierOne) {
    ScriptedScsiDevice device;
    device.reply(serialOutput(2, 1024, ""));
    device.reply(serialOutput(2, 1024, ""));
    ReadSOB read;
    ASSERT_TRUE(read(device));
    // The first run used up both replies, so this failure meets the first read of the second run
    // on the same object.
    device.fail(3);
    EXPECT_FALSE(read(device));
    EXPECT_EQ(read.pBuffer(), nullptr);
    EXPECT_EQ(read.length(), 0u);
}

class UnreadableLength : public ::testing::TestWithParam<uint32_t> {};

TEST_P(UnreadableLength, IsRefusedInsteadOfRead) {
    ScriptedScsiDevice device;
    std::vector<uint8_t> header = serialOutput(2, 1024, "");
    // Only the announced length is changed and the reply keeps its 1024 bytes, so the refusal
    // rests on that field alone.
    putBigEndian32(header, 8, GetParam());
    device.reply(header);
    ReadSOB read;
    EXPECT_FALSE(read(device));
    EXPECT_EQ(device.seen.size(), 1u);
    EXPECT_EQ(read.pBuffer(), nullptr);
}

// The first three lengths are shorter than the 1024-byte header, and 0x1000000 is one more than
// the three length bytes of the command can express.
INSTANTIATE_TEST_SUITE_P(Lengths, UnreadableLength, ::testing::Values(0u, 11u, 1023u, 0x1000000u, 0xFFFFFFFFu));

TEST(ReadSOB, ALengthThatNeverSettlesEndsTheRead) {
    ScriptedScsiDevice device;
    // The announced lengths grow by four, 1028, 1032 and so on, so no two replies in a row agree.
    for (uint32_t i = 0; i < 40; ++i) device.reply(serialOutput(2, 1024 + 4 * (i + 1), ""));
    ReadSOB read;
    EXPECT_FALSE(read(device));
    // One header read and MOST_REREADS further ones are allowed, after which the run fails and
    // keeps nothing.
    EXPECT_EQ(device.seen.size(), 1u + ReadSOB::MOST_REREADS);
    EXPECT_EQ(read.pBuffer(), nullptr);
}

}  // namespace
