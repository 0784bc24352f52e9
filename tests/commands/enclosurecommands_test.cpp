// Enclosure, SEP and switch commands against scripted replies.
#include <gtest/gtest.h>

#include "commands/autorevnumber.h"
#include "commands/chassisserialnumber.h"
#include "commands/flashsepfirmware.h"
#include "commands/reply_checks.h"
#include "commands/scsipause.h"
#include "commands/sepconfigurationmode.h"
#include "commands/switchconfiguration.h"
#include "tests/commands/scripted_scsi_device.h"

#include <cstring>
#include <numeric>
#include <string>

namespace {

// The pause hook is a plain function pointer without a context argument, so what it records has to
// live at namespace scope. SetUp empties the list, or one test would see another's pauses.
std::vector<unsigned int> g_pauses;
void recordPause(unsigned int milliseconds) { g_pauses.push_back(milliseconds); }

// Swaps the real pause for one that just records its length, so waits that would add up to minutes
// take no time. The earlier hook is put back in TearDown because it is shared by the whole
// process.
class EnclosureCommands : public ::testing::Test {
protected:
    void SetUp() override {
        g_pauses.clear();
        m_previous = ScsiPause::set(recordPause);
    }
    void TearDown() override { ScsiPause::set(m_previous); }
    unsigned int pausedMs() const { return std::accumulate(g_pauses.begin(), g_pauses.end(), 0u); }
    // The comparison adds 1 or 0, and the opcode is the first byte of the command block.
    size_t sendsOf(uint8_t opcode) const {
        size_t count = 0;
        for (const RecordedRequest& r : device.seen) count += r.cdb[0] == opcode;
        return count;
    }
    // Requests past the end of the script succeed, which the tests use for their last good poll. A
    // test of a limit must therefore script enough failures, or the device would recover by
    // itself.
    ScriptedScsiDevice device;

private:
    ScsiPause::Pause m_previous = nullptr;
};

TEST_F(EnclosureCommands, SepConfigurationModeIsReadIntoTheCallersBufferAndSetInTheCdb) {
    _SEP_CONFIGURATION_MODE_BUFFER mode = {};
    device.reply({3, 1, 0, 0});
    ReadSEPConfigurationMode read(mode);
    ASSERT_TRUE(read(device));
    EXPECT_EQ(device.seen[0].cdb, (std::vector<uint8_t>{0x26, 0, 0, 0, 0, 0, 0x11, 0, 4, 0}));
    EXPECT_EQ(device.seen[0].transferType, 0u);
    EXPECT_EQ(mode.bStoredMode, 3);
    EXPECT_EQ(mode.bCurrentMode, 1);

    // The mode to set travels in byte 2 of the command block, so the write carries no data buffer.
    WriteSEPConfigurationMode write(2);
    ASSERT_TRUE(write(device));
    EXPECT_EQ(device.seen[1].cdb, (std::vector<uint8_t>{0x27, 0, 2, 0, 0, 0, 0x10, 0, 0, 0}));
    EXPECT_EQ(device.seen[1].transferType, 2u);
    EXPECT_FALSE(device.seen[1].hasBuffer);
}

// A whole reply is the processor's, mode bytes above 7 included; one that stopped short of its
// four bytes, asked again and cut again, is no answer and is forgotten. A whole reply that happens
// to end as the buffer's mark does is told apart by the second ask.
TEST_F(EnclosureCommands, SepConfigurationModeReadTakesEveryWholeReplyAndNoCutOne) {
    uint8_t mark[sizeof(_SEP_CONFIGURATION_MODE_BUFFER)];
    // Asking the code under test for its mark lets the table use it without spelling out the bytes
    // here, and keeps the case right if the mark changes.
    ReplyChecks::markTail(mark, sizeof(mark));
    const struct {
        const char* name;
        std::vector<std::vector<uint8_t>> replies;
        bool read;
        std::size_t sends;
    } cases[] = {
        {"modes 3 and 9", {{3, 9, 0, 0}}, true, 1},
        {"cut to two bytes twice", {{3, 1}, {3, 1}}, false, 2},
        {"nothing twice", {{}, {}}, false, 2},
        {"cut, then whole", {{3, 1}, {3, 1, 0, 0}}, true, 2},
        {"whole and ending as the mark",
         {std::vector<uint8_t>(mark, mark + sizeof(mark)), std::vector<uint8_t>(mark, mark + sizeof(mark))},
         true,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A device for each case starts with empty records, so the numbers of sends and forgotten
        // entries belong to that case alone.
        ScriptedScsiDevice processor;
        for (const std::vector<uint8_t>& data : c.replies) processor.reply(data);
        _SEP_CONFIGURATION_MODE_BUFFER mode = {};
        ReadSEPConfigurationMode read(mode);
        EXPECT_EQ(read(processor), c.read);
        EXPECT_EQ(processor.seen.size(), c.sends);
        EXPECT_EQ(processor.forgotten.size(), c.read ? 0u : 1u);
        if (c.read) {
            // The last reply is the one that counts: after a cut first answer the caller must hold
            // what the second one brought.
            EXPECT_EQ(std::memcmp(&mode, c.replies.back().data(), sizeof(mode)), 0);
        }
    }
}

// The script has one good write and two failed polls; the fourth request is unscripted and
// succeeds. The four pauses are one after the write, one after each failed poll and one at the
// end.
TEST_F(EnclosureCommands, ChassisSerialNumberWriteWaitsUntilTheEnclosureAnswersAgain) {
    _CHASSIS_SERIAL_NUMBER_PAGE page = {};
    std::memcpy(page.bPage, "KDXS00001", 10);
    device.reply({});  // the write
    device.fail(2);
    device.fail(2);
    WriteChassisSerialNumber write(page);
    ASSERT_TRUE(write(device));
    ASSERT_EQ(device.seen.size(), 4u) << "the write, two refused polls, one good poll";
    EXPECT_EQ(device.seen[0].cdb, (std::vector<uint8_t>{0x0A, 0xE0, 0, 0x93, 32, 0}));
    EXPECT_EQ(std::memcmp(device.seen[0].dataOut.data(), "KDXS00001", 10), 0);
    // Six zero bytes are the SCSI command TEST UNIT READY, which asks whether the device answers
    // and moves no data.
    EXPECT_EQ(device.seen[3].cdb, std::vector<uint8_t>(6, 0));
    EXPECT_EQ(g_pauses, (std::vector<unsigned int>{500, 500, 500, 500}));
}

// The 100 scripted failures are more than the command uses, so the 59 polls are its own limit. The
// time is 61 pauses of 500 ms: 1 + 59 + 1. The result still says success, because it reports the
// write and not the polling.
TEST_F(EnclosureCommands, AnEnclosureThatNeverComesBackCostsFiftyNinePollsAndStillSucceeds) {
    _CHASSIS_SERIAL_NUMBER_PAGE page = {};
    device.reply({});
    for (int i = 0; i < 100; ++i) device.fail(2);
    WriteChassisSerialNumber write(page);
    EXPECT_TRUE(write(device));
    EXPECT_EQ(sendsOf(0x00), 59u);
    EXPECT_EQ(pausedMs(), 30500u) << "the opening pause, one after each refused poll, the closing pause";
}

// The polling, with its opening pause, depends on the write having gone through: after a failure
// there is one request and no waiting.
TEST_F(EnclosureCommands, AFailedChassisSerialWriteDoesNotPoll) {
    _CHASSIS_SERIAL_NUMBER_PAGE page = {};
    device.fail(5);
    WriteChassisSerialNumber write(page);
    EXPECT_FALSE(write(device));
    EXPECT_EQ(device.seen.size(), 1u);
    EXPECT_TRUE(g_pauses.empty());
}

TEST_F(EnclosureCommands, ChassisSerialNumberIsReadWithASixByteRead) {
    _CHASSIS_SERIAL_NUMBER_PAGE page = {};
    std::vector<uint8_t> answer(32, 'x');
    device.reply(answer);
    ReadChassisSerialNumber read(page);
    ASSERT_TRUE(read(device));
    // Bytes 3 and 4 carry the same page and length as in the write, and the length of 32 matches
    // the page, whose last byte is checked below.
    EXPECT_EQ(device.seen[0].cdb, (std::vector<uint8_t>{0x08, 0, 0, 0x93, 32, 0}));
    EXPECT_EQ(page.bPage[31], 'x');
}

SWITCH_CONFIGURATION_PAGE switchPage() {
    SWITCH_CONFIGURATION_PAGE page;
    // The filler goes in before the two fields, or it would overwrite them. It also gives the
    // bytes between the fields a known value to look for in what is sent.
    std::memset(&page, 0x5C, sizeof(page));
    page.wFirstField = 0x1234;
    page.wSecondField = 0xABCD;
    return page;
}

// The same command object runs twice. If a run swapped the stored fields in place, the second
// would swap them back and send 0x34 0x12. Requests 0 and 2 are the writes, 1 and 3 the polls. The
// length of 352 is 0x0160, found in bytes 7 and 8 of the command block.
TEST_F(EnclosureCommands, SwitchPageFieldsTravelBigEndianAndTheSameBytesGoOutOnEveryRun) {
    WriteSwitchConfiguration write(switchPage());
    ASSERT_TRUE(write(device));
    ASSERT_TRUE(write(device));
    ASSERT_EQ(device.seen.size(), 4u) << "each write followed by one good poll";
    const std::vector<uint8_t>& first = device.seen[0].dataOut;
    ASSERT_EQ(first.size(), 352u);
    EXPECT_EQ(device.seen[0].cdb, (std::vector<uint8_t>{0x3B, 1, 1, 0, 0, 0, 0, 0x01, 0x60, 0}));
    EXPECT_EQ(first[2], 0x12);
    EXPECT_EQ(first[3], 0x34);
    EXPECT_EQ(first[16], 0xAB);
    EXPECT_EQ(first[17], 0xCD);
    EXPECT_EQ(first[100], 0x5C);
    EXPECT_EQ(device.seen[2].dataOut, first);
    EXPECT_TRUE(g_pauses.empty()) << "the first poll goes out at once";
}

// 120 failed polls share 240,000 ms, or 2,000 ms each on average. As with the chassis serial
// number, running out of polls does not turn a good write into a failure.
TEST_F(EnclosureCommands, ASwitchThatNeverComesBackIsPolledFor240Seconds) {
    device.reply({});
    for (int i = 0; i < 200; ++i) device.fail(2);
    WriteSwitchConfiguration write(switchPage());
    EXPECT_TRUE(write(device));
    EXPECT_EQ(sendsOf(0x00), 120u);
    EXPECT_EQ(pausedMs(), 240000u);
}

// The second field starts at byte 16, and byte 5 of the reply is bMiddle[1], so the bytes between
// the fields must arrive unshifted.
TEST_F(EnclosureCommands, ReadSwitchPageReturnsTheFieldsInHostOrder) {
    std::vector<uint8_t> answer(352, 0);
    answer[2] = 0x12;
    answer[3] = 0x34;
    answer[16] = 0xAB;
    answer[17] = 0xCD;
    answer[5] = 0x77;
    device.reply(answer);
    SWITCH_CONFIGURATION_PAGE page = {};
    ReadSwitchConfiguration read(page);
    ASSERT_TRUE(read(device));
    EXPECT_EQ(device.seen[0].cdb, (std::vector<uint8_t>{0x3C, 1, 1, 0, 0, 0, 0, 0x01, 0x60, 0}));
    EXPECT_EQ(page.wFirstField, 0x1234);
    EXPECT_EQ(page.wSecondField, 0xABCD);
    EXPECT_EQ(page.bMiddle[1], 0x77);
}

// Answers the revision image four bytes at a time, as asked by the preceding request.
void scriptRevisionImage(ScriptedScsiDevice& device, const std::vector<uint8_t>& image) {
    // Every four bytes take two replies, an empty one for the request and one with the data. The
    // data starts at index 3 of the eight-byte answer, so a reader that took it from the front
    // would get zeros. The image must hold at least 256 bytes.
    for (size_t offset = 0; offset < 256; offset += 4) {
        device.reply({});
        std::vector<uint8_t> answer(8, 0);
        std::memcpy(&answer[3], &image[offset], 4);
        device.reply(answer);
    }
}

// The marker at 41 gives the number at 44, which is 7. The second marker at 90 would give 9 and
// must lose.
TEST_F(EnclosureCommands, AutoRevNumberIsTheByteThreePlacesAfterTheFirstMarker) {
    std::vector<uint8_t> image(256, 0);
    image[41] = 's';
    image[44] = 7;
    image[90] = 's';
    image[93] = 9;
    scriptRevisionImage(device, image);
    _AUTO_REV_NUMBER number = {0xEE};
    ReadAutoRevNumber read(number);
    ASSERT_TRUE(read(device));
    // 256 bytes in steps of 4 make 64 exchanges of two requests each. The whole image is fetched
    // even though the first marker comes early.
    ASSERT_EQ(device.seen.size(), 128u);
    EXPECT_EQ(device.seen[0].cdb, (std::vector<uint8_t>{0x0A, 0xE0, 0, 0x90, 0x08, 0}));
    EXPECT_EQ(device.seen[0].bufferLength, 512u);
    EXPECT_EQ(std::vector<uint8_t>(device.seen[2].dataOut.begin(), device.seen[2].dataOut.begin() + 5),
              (std::vector<uint8_t>{0x90, 0x02, 0xAC, 4, 0}));
    EXPECT_EQ(device.seen[1].cdb, (std::vector<uint8_t>{0x08, 0, 0, 0x90, 0x08, 0}));
    EXPECT_EQ(device.seen[1].bufferLength, 8u);
    EXPECT_EQ(number.bNumber, 7);
}

// The fixture already derives from the test class, so the parameter is added through the interface
// class instead of deriving from TestWithParam, which would bring in a second test base.
class MarkerPlace : public EnclosureCommands, public ::testing::WithParamInterface<int> {};

TEST_P(MarkerPlace, WithNoNumberInsideTheImageFailsAndLeavesTheCallersByte) {
    std::vector<uint8_t> image(256, 0);
    if (GetParam() >= 0) image[GetParam()] = 's';
    scriptRevisionImage(device, image);
    _AUTO_REV_NUMBER number = {0xEE};
    ReadAutoRevNumber read(number);
    EXPECT_FALSE(read(device));
    EXPECT_EQ(number.bNumber, 0xEE);
}

// -1 leaves the image without a marker. For 253 the number would be at 256, the first index past
// the image, and for 255 at 258.
INSTANTIATE_TEST_SUITE_P(Places, MarkerPlace, ::testing::Values(-1, 253, 255));

// The third request opens the second exchange, and its failure must end the read. The caller's
// byte keeps 0xEE because it is stored only after a full success.
TEST_F(EnclosureCommands, AutoRevNumberStopsAtTheFirstFailedExchange) {
    device.reply({});
    device.reply(std::vector<uint8_t>(8, 0));
    device.fail(5);
    _AUTO_REV_NUMBER number = {0xEE};
    ReadAutoRevNumber read(number);
    EXPECT_FALSE(read(device));
    EXPECT_EQ(device.seen.size(), 3u);
    EXPECT_EQ(number.bNumber, 0xEE);
}

// The length is a big-endian number in bytes 6 to 8 of the command block: 4096 appears as 0x00,
// 0x10, 0x00.
std::vector<uint32_t> chunkLengths(const ScriptedScsiDevice& device) {
    std::vector<uint32_t> lengths;
    for (const RecordedRequest& r : device.seen) lengths.push_back((r.cdb[6] << 16) | (r.cdb[7] << 8) | r.cdb[8]);
    return lengths;
}

// The buffer offset has the same 24-bit form in bytes 3 to 5.
std::vector<uint32_t> chunkOffsets(const ScriptedScsiDevice& device) {
    std::vector<uint32_t> offsets;
    for (const RecordedRequest& r : device.seen) offsets.push_back((r.cdb[3] << 16) | (r.cdb[4] << 8) | r.cdb[5]);
    return offsets;
}

// The two lists run in parallel, with one entry for each request expected, and comparing them
// whole checks the number of requests too.
struct ChunkCase {
    FlashSEPFirmware::EnFlashType type;
    unsigned int length;
    uint8_t mode;
    std::vector<uint32_t> lengths;
    std::vector<uint32_t> offsets;
};

class FlashChunks : public EnclosureCommands, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(FlashChunks, SplitTheImageAsItsTypeSays) {
    // The extra byte keeps the vector from being empty for the case of length 0, so data() points
    // at real storage.
    std::vector<unsigned char> image(GetParam().length + 1, 0xA1);
    FlashSEPFirmware flash(GetParam().type, image.data(), GetParam().length);
    EXPECT_TRUE(flash(device));
    EXPECT_EQ(chunkLengths(device), GetParam().lengths);
    EXPECT_EQ(chunkOffsets(device), GetParam().offsets);
    for (const RecordedRequest& r : device.seen) {
        EXPECT_EQ(r.cdb[0], 0x3B);
        EXPECT_EQ(r.cdb[1], GetParam().mode);
        EXPECT_EQ(r.transferType, r.bufferLength == 0 ? 4u : 2u);
    }
}

// 8193 bytes split into 4096, 4096 and 1. Chunks with mode 0x07 stay at offset 0, while those with
// mode 0x0E advance by what was sent: 0, 4096, 8192. An image sent whole is not split even at
// 10,000 bytes, and one of length 0 still goes out as a single empty request.
INSTANTIATE_TEST_SUITE_P(
    Types, FlashChunks,
    ::testing::Values(ChunkCase{FlashSEPFirmware::SAVE_WHOLE, 10000, 0x05, {10000}, {0}},
                      ChunkCase{FlashSEPFirmware::SAVE_WHOLE, 0, 0x05, {0}, {0}},
                      ChunkCase{FlashSEPFirmware::SAVE_IN_CHUNKS, 8192, 0x07, {4096, 4096}, {0, 0}},
                      ChunkCase{FlashSEPFirmware::SAVE_IN_CHUNKS, 8193, 0x07, {4096, 4096, 1}, {0, 0, 0}},
                      ChunkCase{
                          FlashSEPFirmware::DEFER_IN_CHUNKS_AT_OFFSETS, 9000, 0x0E, {4096, 4096, 808}, {0, 4096, 8192}},
                      ChunkCase{FlashSEPFirmware::ACTIVATE_DEFERRED, 12, 0x0F, {12}, {0}}));

TEST_F(EnclosureCommands, AFlashOfAnUnknownTypeSendsNothing) {
    unsigned char image[4] = {};
    FlashSEPFirmware flash(static_cast<FlashSEPFirmware::EnFlashType>(9), image, sizeof(image));
    EXPECT_FALSE(flash(device));
    EXPECT_TRUE(device.seen.empty());
}

TEST_F(EnclosureCommands, SRecordTextIsSentFromItsFirstRecordInChunksOfWholeRecords) {
    // Each record: "S1" + count 0x20 -> 4 + 64 characters, then CR LF.
    const std::string record = "S120" + std::string(64, '0') + "\r\n";
    // The line end in front of the first record must be skipped: it is missing from the expected
    // lengths, and the first byte sent is an S.
    std::string text = "\r\n";
    for (int i = 0; i < 200; ++i) text += record;
    FlashSEPFirmware flash(FlashSEPFirmware::DEFER_RECORDS, reinterpret_cast<unsigned char*>(&text[0]),
                           static_cast<unsigned int>(text.size()));
    ASSERT_TRUE(flash(device));
    // 70 characters a record: the 161st record brings a chunk to 11,270.
    EXPECT_EQ(chunkLengths(device), (std::vector<uint32_t>{161 * 70, 39 * 70}));
    EXPECT_EQ(device.seen[0].dataOut[0], 'S');
    EXPECT_EQ(device.seen[0].cdb[1], 0x0E);
}

// In the second text the count FF asks for 510 characters and two follow; in the third the count
// is not hexadecimal. Nothing at all may be sent, not even a part that was read before the fault.
TEST_F(EnclosureCommands, TextThatIsNotAWholeRecordEndsTheDownloadUnsent) {
    for (const std::string& text :
         {std::string("S1040000\r\nX1040000\r\n"), std::string("S1FF00"), std::string("S1G00000")}) {
        // The device is shared by the three texts, so its record is emptied before each one.
        device.seen.clear();
        // The strings in the list are const, while the flash command takes a pointer to bytes it
        // could change.
        std::string copy = text;
        FlashSEPFirmware flash(FlashSEPFirmware::SAVE_RECORDS, reinterpret_cast<unsigned char*>(&copy[0]),
                               static_cast<unsigned int>(copy.size()));
        EXPECT_FALSE(flash(device)) << text;
        EXPECT_TRUE(device.seen.empty()) << text;
    }
}

// Records of "S1" + count 0x20 (4 + 64 characters), each followed by the line end.
std::string sRecords(int count, const std::string& lineEnd) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "S120" + std::string(64, '0') + lineEnd;
    return text;
}

// Chunks are closed between records. Seen with the 70-character case, a chunk of 163 * 69 = 11,247
// stays open and one of 161 * 70 = 11,270 is closed. Joined again, the chunks must give the text
// without its leading line end.
TEST_F(EnclosureCommands, SavedSRecordsGoOutAsTheyAreInTheSaveModeAtOffsetZero) {
    std::string text = "\n" + sRecords(200, "\n");
    FlashSEPFirmware flash(FlashSEPFirmware::SAVE_RECORDS, reinterpret_cast<unsigned char*>(&text[0]),
                           static_cast<unsigned int>(text.size()));
    ASSERT_TRUE(flash(device));
    // 69 characters a record with one line end: the 164th record brings a chunk to 11,316.
    EXPECT_EQ(chunkLengths(device), (std::vector<uint32_t>{164 * 69, 36 * 69}));
    EXPECT_EQ(chunkOffsets(device), (std::vector<uint32_t>{0, 0}));
    std::string sent;
    for (const RecordedRequest& r : device.seen) {
        EXPECT_EQ(r.cdb[1], 0x07);
        sent.append(r.dataOut.begin(), r.dataOut.end());
    }
    EXPECT_EQ(sent, text.substr(1));
}

TEST_F(EnclosureCommands, AFailedSRecordChunkEndsTheDownload) {
    // 400 records of 70 characters make chunks of 161, 161 and 78 records, so there is a third
    // chunk left to hold back when the second fails.
    std::string text = sRecords(400, "\r\n");
    device.reply({});
    device.fail(4);
    FlashSEPFirmware flash(FlashSEPFirmware::DEFER_RECORDS, reinterpret_cast<unsigned char*>(&text[0]),
                           static_cast<unsigned int>(text.size()));
    EXPECT_FALSE(flash(device));
    EXPECT_EQ(device.seen.size(), 2u) << "of three chunks, the one after the failed chunk is not sent";
    // The sense key that the failed chunk brought remains available on the command afterwards.
    EXPECT_EQ(flash.bSenseKey(), 4);
}

// A check condition with fixed-format sense data. The sense key 6 in byte 2 means unit attention,
// and bytes 3 to 6 hold a recognisable value that the retry test reads back as one big-endian
// number.
ScriptedReply unitAttention() {
    ScriptedReply r;
    r.scsiStatus = 2;
    r.sense = {0x70, 0, 0x06, 0xDE, 0xAD, 0xBE, 0xEF, 10, 0, 0, 0, 0, 0x29, 0, 0, 0, 0, 0};
    return r;
}

// The first send and ten retries make 11. Twenty replies are scripted, so the command stops by its
// own limit, and it retries without a pause.
TEST_F(EnclosureCommands, AChunkIsRetriedOnUnitAttentionElevenAnswersAtMost) {
    for (int i = 0; i < 20; ++i) device.replies.push_back(unitAttention());
    unsigned char image[16] = {};
    FlashSEPFirmware flash(FlashSEPFirmware::SAVE_WHOLE, image, sizeof(image));
    EXPECT_FALSE(flash(device));
    EXPECT_EQ(device.seen.size(), 11u);
    EXPECT_EQ(flash.addtionalStatus(), 0xDEADBEEFu);
    EXPECT_TRUE(g_pauses.empty());
}

// Status 0x28 is how SCSI reports a full queue. One pause comes between two sends and none after
// the last, so 12,001 sends have 12,000 pauses. One more send would meet an unscripted success and
// make the command return true.
TEST_F(EnclosureCommands, QueueFullIsRetriedAfterAPauseUpTo12000Times) {
    ScriptedReply full;
    full.scsiStatus = 0x28;
    for (int i = 0; i < 12001; ++i) device.replies.push_back(full);
    unsigned char image[16] = {};
    FlashSEPFirmware flash(FlashSEPFirmware::SAVE_WHOLE, image, sizeof(image));
    EXPECT_FALSE(flash(device));
    EXPECT_EQ(device.seen.size(), 12001u);
    EXPECT_EQ(g_pauses.size(), 12000u);
    EXPECT_EQ(g_pauses[0], 50u);
}

// The first chunk is sent twice and the second once. The retry must repeat the same chunk without
// skipping or restarting the image.
TEST_F(EnclosureCommands, ARetriedChunkThatGoesThroughLetsTheDownloadGoOn) {
    device.replies.push_back(unitAttention());
    std::vector<unsigned char> image(8192, 1);
    FlashSEPFirmware flash(FlashSEPFirmware::SAVE_IN_CHUNKS, image.data(), 8192);
    EXPECT_TRUE(flash(device));
    EXPECT_EQ(device.seen.size(), 3u);
}

// Of three chunks the second fails and the third is held back, as in the record download, so the
// device does not get an image with a gap.
TEST_F(EnclosureCommands, AFailedChunkEndsTheDownload) {
    device.reply({});
    device.fail(4);
    std::vector<unsigned char> image(3 * 4096, 1);
    FlashSEPFirmware flash(FlashSEPFirmware::SAVE_IN_CHUNKS, image.data(), 3 * 4096);
    EXPECT_FALSE(flash(device));
    EXPECT_EQ(device.seen.size(), 2u);
    EXPECT_EQ(flash.bSenseKey(), 4);
}

}  // namespace
