// First-generation access-list commands against scripted replies.
#include <gtest/gtest.h>

#include "commands/ssp1accesslist.h"
#include "tests/commands/scripted_scsi_device.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Checks how the first-generation access-list commands decode an answer and lay out what they
// send, with a ScriptedScsiDevice that returns prepared replies and records each request in seen.
// The report tests feed it reportAnswer, an 8-byte header and 64 entries of 40 bytes, 2568 in all.
// All 64 entries are filled whatever the count says, so a reader that ignores the count is
// noticed. The manage tests inspect the recorded CDB and data, or that nothing was sent.
std::vector<uint8_t> reportAnswer(bool enabled, uint16_t count) {
    std::vector<uint8_t> answer(2568, 0);
    answer[1] = enabled ? 1 : 0;
    answer[2] = static_cast<uint8_t>(count >> 8);
    answer[3] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < 64; ++i) {
        answer[8 + 40 * i + 24] = static_cast<uint8_t>(0x20 + i);
        answer[8 + 40 * i + 32] = static_cast<uint8_t>(0x80 + i);
    }
    return answer;
}

size_t countOf(const SSP1AccessList& list) {
    size_t n = 0;
    for (auto it = list.begin(); it != list.end(); ++it) ++n;
    return n;
}

TEST(SSP1ReportACL, ReadsTheFlagAndTheIdentifiersWithTheKeyInTheCdb) {
    ScriptedScsiDevice device;
    device.reply(reportAnswer(true, 2));
    bool enabled = false;
    SSP1AccessList entries;
    SSP1ReportACL report(&enabled, &entries);
    report.SSPKeyIs("K1");
    ASSERT_TRUE(report(device));
    std::vector<uint8_t> cdb(16, 0);
    cdb[0] = 0x86;
    cdb[2] = 'K';
    cdb[3] = '1';
    // The allocation length 0A08h is 2568, the size of a full answer.
    cdb[12] = 0x0A;
    cdb[13] = 0x08;
    EXPECT_EQ(device.seen[0].cdb, cdb);
    EXPECT_TRUE(enabled);
    ASSERT_EQ(countOf(entries), 2u);
    // Entry 1 has 20h + 1 at offset 24 and 80h + 1 at offset 32, so the second identifier comes
    // first in the answer.
    auto second = ++entries.begin();
    EXPECT_EQ(second->bIdentifier2[0], 0x21);
    EXPECT_EQ(second->bIdentifier1[0], 0x81);
    EXPECT_EQ(second->bAccessFlag, 0);
}

TEST(SSP1ReportACL, ACountBeyondTheAnswerReadsWhatFits) {
    ScriptedScsiDevice device;
    // The count claims 65535 entries, but (2568 - 8) / 40 leaves room for 64.
    device.reply(reportAnswer(false, 0xFFFF));
    // Starts as true so that the false expected below must have been written by the command.
    bool enabled = true;
    SSP1AccessList entries;
    SSP1ReportACL report(&enabled, &entries);
    ASSERT_TRUE(report(device));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(countOf(entries), 64u);
}

TEST(SSP1ManageACL, WritesKeysSwitchAndDescriptors) {
    SSP1AccessList entries;
    SSP1_ACLENTRY entry = {};
    std::memset(entry.bIdentifier1, 0x11, 8);
    std::memset(entry.bIdentifier2, 0x22, 8);
    entry.bAccessFlag = 3;
    entries.push_back(entry);
    ScriptedScsiDevice device;
    SSP1ManageACL manage(false, &entries, "NEW");
    manage.SSPKeyIs("OLD");
    ASSERT_TRUE(manage(device));
    EXPECT_EQ(device.seen[0].cdb[0], 0x87);
    EXPECT_EQ(device.seen[0].cdb[1], 0x01);
    // Two 8-byte keys and 4 further bytes make 20, and one descriptor adds 40.
    EXPECT_EQ(device.seen[0].cdb[13], 60);
    const std::vector<uint8_t>& d = device.seen[0].dataOut;
    ASSERT_EQ(d.size(), 60u);
    // The length 8 is needed because a string built from the literal alone would end at its first
    // zero.
    EXPECT_EQ(std::string(d.begin(), d.begin() + 8), std::string("OLD\0\0\0\0\0", 8));
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 16), std::string("NEW\0\0\0\0\0", 8));
    EXPECT_EQ(d[17], 0x82);
    std::vector<uint8_t> descriptor(40, 0);
    descriptor[1] = 0x26;
    descriptor[2] = 1;
    descriptor[10] = 0x01;
    descriptor[11] = 0x1C;
    descriptor[12] = 0x03;
    // The different fill bytes reveal swapped identifiers: the second belongs at 24, the first at
    // 32.
    std::fill(descriptor.begin() + 24, descriptor.begin() + 32, 0x22);
    std::fill(descriptor.begin() + 32, descriptor.end(), 0x11);
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 20, d.end()), descriptor);
}

TEST(SSP1ManageACL, AListBeyondSixtyFourIsRefusedUnsent) {
    SSP1AccessList entries;
    // One more than the 64 entries that are allowed.
    for (int i = 0; i < 65; ++i) entries.push_back(SSP1_ACLENTRY());
    ScriptedScsiDevice device;
    SSP1ManageACL manage(true, &entries, "");
    EXPECT_FALSE(manage(device));
    // The refusal must come before any command reaches the device.
    EXPECT_TRUE(device.seen.empty());
}

}  // namespace
