// Host mode and host attribute commands against scripted replies.
#include <gtest/gtest.h>

#include "commands/hostmodecommands.h"
#include "commands/reply_checks.h"
#include "tests/commands/scripted_scsi_device.h"

#include <cstring>
#include <algorithm>
#include <map>
#include <string>

namespace {

// Checks the commands that read host modes and host attributes, and the one that writes attributes
// back, against a device that plays queued replies and records each request in seen. The helpers
// build the bytes by hand: cdbOf the expected 16-byte CDB, with the key at bytes 2 to 9 and the
// length at 10 to 13, and the others a reply header and its descriptors. Tests queue a reply, run
// the command, then compare the CDB, the parsed list and the generation. A report empties its list
// first but stores the generation only on success.
std::vector<uint8_t> cdbOf(uint8_t opcode, uint8_t action, const char* key, uint32_t length) {
    std::vector<uint8_t> cdb(16, 0);
    cdb[0] = opcode;
    cdb[1] = action;
    if (key) std::memcpy(&cdb[2], key, std::min<size_t>(8, std::strlen(key)));
    putBigEndian32(cdb, 10, length);
    return cdb;
}

// The announced length leaves out its own 4 bytes but includes the 4 of the generation, so a
// truthful value is 4 + body size: 64 for three 20-byte descriptors. It is a separate argument so
// that tests can announce a length that does not match the body.
std::vector<uint8_t> answerOf(uint32_t generation, uint32_t announcedLength, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> answer(8, 0);
    putBigEndian32(answer, 0, announcedLength);
    putBigEndian32(answer, 4, generation);
    for (uint8_t byte : body) answer.push_back(byte);
    return answer;
}

// The name fills bytes 4 to 19, padded with zeros. A name of 16 characters takes the whole field
// and has no terminating zero.
std::vector<uint8_t> modeDescriptor(uint8_t number, const std::string& name) {
    std::vector<uint8_t> d(20, 0);
    d[0] = number;
    std::memcpy(&d[4], name.data(), std::min<size_t>(16, name.size()));
    return d;
}

// Going through c_str() cuts each name at its first zero, so that the result compares with plain
// strings.
std::map<int, std::string> asMap(const HostModeTable& modes) {
    std::map<int, std::string> out;
    for (auto it = modes.begin(); it != modes.end(); ++it) out[it->first] = it->second.c_str();
    return out;
}

TEST(ReportHostModes, ReadsNamesUpToTheirFirstZeroAndALaterNumberTakesTheLaterName) {
    std::vector<uint8_t> body;
    for (auto d : {modeDescriptor(1, "Server"), modeDescriptor(7, "SIXTEEN-CHARS-XY"), modeDescriptor(1, "Windows")})
        body.insert(body.end(), d.begin(), d.end());
    ScriptedScsiDevice device;
    device.reply(answerOf(42, 4 + 60, body));
    HostModeTable modes;
    // An entry from before the read must be gone afterwards, which shows that the table is
    // replaced and not merged.
    modes[9] = "stale";
    unsigned int generation = 0;
    ReportHostModes report(&modes, &generation);
    report.HostModeKeyIs("KEY");
    ASSERT_TRUE(report(device));
    // 2588 is room for 129 descriptors: 8 + 129 * 20.
    EXPECT_EQ(device.seen[0].cdb, cdbOf(0x86, 0x18, "KEY", 2588));
    EXPECT_EQ(device.seen[0].bufferLength, 2588u);
    EXPECT_EQ(generation, 42u);
    EXPECT_EQ(asMap(modes), (std::map<int, std::string>{{1, "Windows"}, {7, "SIXTEEN-CHARS-XY"}}));
}

TEST(ReportHostModes, AnOverlongOrTooShortLengthStaysInsideTheAnswer) {
    // Lengths below 4 do not even cover the generation and must give no modes, rather than wrap
    // when 4 is subtracted. The largest value must stop at the end of the buffer.
    for (uint32_t announced : {0u, 3u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> body;
        // 129 descriptors fill the requested 2588 bytes exactly, so the answer counts as complete
        // although the largest announced length goes beyond it.
        for (int i = 0; i < 129; ++i) {
            auto d = modeDescriptor(static_cast<uint8_t>(i), "m");
            body.insert(body.end(), d.begin(), d.end());
        }
        ScriptedScsiDevice device;
        device.reply(answerOf(1, announced, body));
        HostModeTable modes;
        unsigned int generation = 0;
        ReportHostModes report(&modes, &generation);
        ASSERT_TRUE(report(device));
        EXPECT_EQ(asMap(modes).size(), announced < 4 ? 0u : 129u) << announced;
    }
}

// Lays out 40 bytes: mode, status, eight ascending bytes from wwpnByte at 8 to 15, the alias at 16
// to 31, and a fixed pattern at 32 to 35 whose first and last bytes differ, so that a change of
// byte order would show.
std::vector<uint8_t> attributeDescriptor(uint8_t mode, uint8_t status, uint8_t wwpnByte, const char* alias) {
    std::vector<uint8_t> d(40, 0);
    d[0] = mode;
    d[1] = status;
    for (int i = 0; i < 8; ++i) d[8 + i] = static_cast<uint8_t>(wwpnByte + i);
    std::memcpy(&d[16], alias, std::min<size_t>(16, std::strlen(alias)));
    d[32] = 0x11;
    d[35] = 0x44;
    return d;
}

std::vector<HOST_MODE_ATTRIBUTE> asVector(const HostAttributeList& list) {
    std::vector<HOST_MODE_ATTRIBUTE> out;
    for (auto it = list.begin(); it != list.end(); ++it) out.push_back(*it);
    return out;
}

TEST(ReportHostAttributes, ReadsEveryDescriptorWithItsFieldsAndAClearFlag) {
    std::vector<uint8_t> body = attributeDescriptor(3, 0x81, 0x50, "db-host");
    ScriptedScsiDevice device;
    device.reply(answerOf(7, 44, body));
    HostAttributeList attributes;
    unsigned int generation = 0;
    ReportHostAttributes report(&attributes, &generation);
    ASSERT_TRUE(report(device));
    // 5088 is 8 + 127 * 40, room for 127 descriptors; without a key, bytes 2 to 9 of the CDB stay
    // zero.
    EXPECT_EQ(device.seen[0].cdb, cdbOf(0x86, 0x19, nullptr, 5088));
    std::vector<HOST_MODE_ATTRIBUTE> got = asVector(attributes);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bHostModeNumber, 3);
    EXPECT_EQ(got[0].bHostStatus, 0x81);
    // The eight bytes count up from 0x50, so the last one is 0x57.
    EXPECT_EQ(got[0].bWWPN[7], 0x57);
    EXPECT_EQ(std::string(got[0].bHostAlias, 7), "db-host");
    const uint8_t raw[4] = {0x11, 0, 0, 0x44};
    EXPECT_EQ(std::memcmp(&got[0].dwLUNOffset, raw, 4), 0) << "copied as received";
    // The flag is not taken from the reply; callers set it before writing the list back.
    EXPECT_EQ(got[0].bControlFlag, 0);
    EXPECT_EQ(generation, 7u);
}

struct CountCase {
    uint32_t announced;
    size_t entries;
};

class AttributeCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(AttributeCount, IsBoundedByTheAnswerAndBy127) {
    std::vector<uint8_t> body;
    // 130 descriptors are more than the request has room for, so the limit of 127 is what ends the
    // list in the largest cases.
    for (int i = 0; i < 130; ++i) {
        auto d = attributeDescriptor(1, 0, 1, "h");
        body.insert(body.end(), d.begin(), d.end());
    }
    ScriptedScsiDevice device;
    device.reply(answerOf(1, GetParam().announced, body));
    HostAttributeList attributes;
    unsigned int generation = 0;
    ReportHostAttributes report(&attributes, &generation);
    ASSERT_TRUE(report(device));
    EXPECT_EQ(asVector(attributes).size(), GetParam().entries);
}

// The entries follow from (announced - 4) / 40: 84 gives 2, and 4 + 130 * 40 gives 130, which is
// held to 127. Lengths under 4 give none.
INSTANTIATE_TEST_SUITE_P(Lengths, AttributeCount,
                         ::testing::Values(CountCase{4, 0}, CountCase{0, 0}, CountCase{2, 0}, CountCase{84, 2},
                                           CountCase{4 + 130 * 40, 127}, CountCase{0xFFFFFFFF, 127}));

TEST(ReportHostAttributes, AFailedReportLeavesAnEmptyListAndTheGeneration) {
    ScriptedScsiDevice device;
    device.fail(5);
    HostAttributeList attributes;
    // The list starts with an entry so that the test can see it emptied even though the read
    // fails.
    attributes.push_back(HOST_MODE_ATTRIBUTE());
    unsigned int generation = 3;
    ReportHostAttributes report(&attributes, &generation);
    EXPECT_FALSE(report(device));
    EXPECT_TRUE(attributes.empty());
    EXPECT_EQ(generation, 3u);
}

// The answer cut at 4 bytes, cut before its last 12 and whole but with a byte that is no text.
std::vector<std::vector<uint8_t>> unsoundAnswers(const std::vector<uint8_t>& whole, size_t textAt) {
    std::vector<uint8_t> garbled = whole;
    // textAt must point into a name or alias field; elsewhere the changed byte would not test the
    // text check.
    garbled[textAt] = 0x01;
    // Four bytes end inside the 8-byte header, and dropping 12 ends inside the last descriptor,
    // while the announced length still describes the whole answer.
    return {std::vector<uint8_t>(whole.begin(), whole.begin() + 4),
            std::vector<uint8_t>(whole.begin(), whole.end() - 12), garbled};
}

// A report that stops short of the length it states, or whose names are not text, is no report
// of the storage system's: it fails as a reply that failed its checks and leaves nothing.
template <class Report, class Found>
void expectEachAnswerFailsTheRead(const std::vector<std::vector<uint8_t>>& answers) {
    for (const auto& answer : answers) {
        ScriptedScsiDevice device;
        device.reply(answer);
        Found found;
        // A value that the replies do not carry, so that a generation stored by mistake would be
        // noticed.
        unsigned int generation = 3;
        Report report(&found, &generation);
        EXPECT_FALSE(report(device)) << answer.size();
        EXPECT_EQ(report.i32LowLevelStatus(), ReplyChecks::UNSOUND_REPLY);
        EXPECT_TRUE(found.empty());
        EXPECT_EQ(generation, 3u);
    }
}

TEST(ReportHostModes, AnAnswerCutShortOrWithANameThatIsNotTextFailsTheRead) {
    std::vector<uint8_t> body = modeDescriptor(0, "Default");
    const auto second = modeDescriptor(2, "Server");
    body.insert(body.end(), second.begin(), second.end());
    // Skips the header, the first descriptor and 6 bytes of the second, which is the third
    // character of "Server".
    expectEachAnswerFailsTheRead<ReportHostModes, HostModeTable>(unsoundAnswers(answerOf(7, 44, body), 8 + 20 + 6));
}

TEST(ReportHostAttributes, AnAnswerCutShortOrWithAnAliasThatIsNotTextFailsTheRead) {
    std::vector<uint8_t> body = attributeDescriptor(3, 0, 0x50, "db-host");
    const auto second = attributeDescriptor(5, 0, 0x60, "web");
    body.insert(body.end(), second.begin(), second.end());
    // Byte 5 of the second alias lies behind the end of "web", so a bad byte after the terminating
    // zero must fail the read too.
    expectEachAnswerFailsTheRead<ReportHostAttributes, HostAttributeList>(
        unsoundAnswers(answerOf(7, 84, body), 8 + 40 + 16 + 5));
}

TEST(MaintainHostAttributes, AReportWrittenBackSendsNoStatusNoOffsetAndTheMarkInBit7) {
    ScriptedScsiDevice device;
    std::vector<uint8_t> body = attributeDescriptor(3, 0x81, 0x50, "db-host");
    // Status 0x7F has every bit set except bit 7, so any status bit copied into the write would
    // show up in the expected 0.
    auto second = attributeDescriptor(5, 0x7F, 0x60, "web");
    body.insert(body.end(), second.begin(), second.end());
    device.reply(answerOf(0x0A0B0C0D, 84, body));
    HostAttributeList attributes;
    unsigned int generation = 0;
    ReportHostAttributes report(&attributes, &generation);
    ASSERT_TRUE(report(device));
    // Marks the first entry alone; it should go out with 0x80 and the second with 0.
    attributes.begin()->bControlFlag = 1;

    MaintainHostAttributes maintain(&attributes, "NEWKEY", generation);
    maintain.HostModeKeyIs("OLDKEY");
    ASSERT_TRUE(maintain(device));
    const RecordedRequest& write = device.seen[1];
    // The data is a 28-byte header plus two 40-byte descriptors. The CDB has no key because both
    // keys travel in the header.
    EXPECT_EQ(write.cdb, cdbOf(0x87, 0x19, nullptr, 28 + 80));
    ASSERT_EQ(write.dataOut.size(), 108u);
    const std::vector<uint8_t>& d = write.dataOut;
    // The key set through HostModeKeyIs comes first and the constructor's key follows. The
    // explicit length of 8 keeps the padding zeros in the comparison.
    EXPECT_EQ(std::string(d.begin() + 4, d.begin() + 12), std::string("OLDKEY\0\0", 8));
    EXPECT_EQ(std::string(d.begin() + 12, d.begin() + 20), std::string("NEWKEY\0\0", 8));
    // The generation that was read goes back big-endian, as it arrived.
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 24, d.begin() + 28), (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
    std::vector<uint8_t> expectedFirst = attributeDescriptor(3, 0x80, 0x50, "db-host");
    std::vector<uint8_t> expectedSecond = attributeDescriptor(5, 0, 0x60, "web");
    // Clears the pattern at 32 to 35, because the offset that was read is not written back.
    for (auto* e : {&expectedFirst, &expectedSecond}) std::fill(e->begin() + 32, e->end(), 0);
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 28, d.begin() + 68), expectedFirst);
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 68, d.end()), expectedSecond);
}

TEST(MaintainHostAttributes, AListLongerThan127IsRefusedUnsent) {
    HostAttributeList attributes;
    // One more than the 127 entries that the command accepts.
    for (int i = 0; i < 128; ++i) attributes.push_back(HOST_MODE_ATTRIBUTE());
    ScriptedScsiDevice device;
    MaintainHostAttributes maintain(&attributes, "", 1);
    EXPECT_FALSE(maintain(device));
    EXPECT_TRUE(device.seen.empty());
    // With nothing sent there is no device status, so it stays 0 and the false return is what
    // reports the refusal.
    EXPECT_EQ(maintain.bScsiStatus(), 0);
}

TEST(MaintainHostAttributes, AnEmptyListSendsTheHeaderAlone) {
    HostAttributeList attributes;
    ScriptedScsiDevice device;
    MaintainHostAttributes maintain(&attributes, "", 1);
    ASSERT_TRUE(maintain(device));
    // An empty list is still written, as a header with no descriptors behind it.
    EXPECT_EQ(device.seen[0].dataOut.size(), 28u);
}

}  // namespace
