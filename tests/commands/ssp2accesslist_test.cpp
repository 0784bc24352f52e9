// Access-list commands against scripted replies.
#include <gtest/gtest.h>

#include "commands/reply_checks.h"
#include "commands/ssp2accesslist.h"
#include "tests/commands/scripted_scsi_device.h"
#include "tests/commands/ssp2_access_list_bytes.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds the 16-byte CDB a command is expected to send: the key goes into bytes 2 to 9 and the
// length into bytes 10 to 13, high byte first. A key longer than 8 characters is cut, a shorter
// one leaves zeros behind it, and a null key leaves all 8 bytes zero.
std::vector<uint8_t> cdbOf(uint8_t opcode, uint8_t action, const char* key, uint32_t length) {
    std::vector<uint8_t> cdb(16, 0);
    cdb[0] = opcode;
    cdb[1] = action;
    if (key) std::memcpy(&cdb[2], key, std::min<size_t>(8, std::strlen(key)));
    putBigEndian32(cdb, 10, length);
    return cdb;
}

using SSP2Bytes::accessList;
using SSP2Bytes::answerEntry;

std::vector<uint16_t> drivesOf(const SSP2_ACLENTRY& entry) {
    std::vector<uint16_t> drives;
    for (auto it = entry.wLogicalDriveList.begin(); it != entry.wLogicalDriveList.end(); ++it) drives.push_back(*it);
    return drives;
}

std::vector<SSP2_ACLENTRY> asVector(const SSP2AccessList& list) {
    std::vector<SSP2_ACLENTRY> out;
    for (auto it = list.begin(); it != list.end(); ++it) out.push_back(*it);
    return out;
}

TEST(SSP2ReportACL, ReadsTheLengthThenTheWholeListWithTheKeyInTheCdb) {
    ScriptedScsiDevice device;
    std::vector<uint8_t> list = accessList(
        77, {answerEntry(0, 1, 6, 0x50, {1, 300}), answerEntry(1, 1, 0, 0x20, {}), answerEntry(0, 2, 0, 0xA0, {})});
    // The same list answers both exchanges. The first takes only the 8-byte header, whose length
    // field sizes the second.
    device.reply(list);
    device.reply(list);
    SSP2AccessList entries;
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    report.SSPKeyIs("SECRETKEY");
    ASSERT_TRUE(report(device));
    ASSERT_EQ(device.seen.size(), 2u);
    EXPECT_EQ(device.seen[0].cdb, cdbOf(0x86, 0, "SECRETKE", 8));
    EXPECT_EQ(device.seen[1].cdb, cdbOf(0x86, 0, "SECRETKE", static_cast<uint32_t>(list.size())));
    EXPECT_EQ(generation, 77u);
    std::vector<SSP2_ACLENTRY> got = asVector(entries);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].bIdentifierType, 1);
    EXPECT_EQ(got[0].bProtocolIdentifier, 6);
    EXPECT_EQ(got[0].initiatorID[0], 0x50);
    EXPECT_EQ(got[0].initiatorID[7], 0x57);
    // For type 1 the identifier is 8 bytes, 0x50 to 0x57 here, and the rest of the 16-byte field
    // stays zero.
    EXPECT_EQ(got[0].initiatorID[8], 0);
    EXPECT_EQ(drivesOf(got[0]), (std::vector<uint16_t>{1, 300}));
    EXPECT_FALSE(got[0].isGrantAll);
    EXPECT_TRUE(got[1].isGrantAll);
    EXPECT_EQ(got[1].initiatorID[0], 0x20) << "a Fibre Channel port name sits at entry byte 16";
    EXPECT_EQ(got[2].bIdentifierType, 2);
    EXPECT_EQ(got[2].initiatorID[15], 0xAF) << "another identifier keeps all 16 bytes";
}

TEST(SSP2ReportACL, AnEmptyListTakesTwoEightByteExchangesAndAnEmptyKeyLeavesTheCdbZero) {
    ScriptedScsiDevice device;
    // An empty list is its header alone. The length field does not count its own 4 bytes, so it
    // states 4 and the second read asks for 4 + 4 = 8 bytes again.
    device.reply(accessList(5, {}));
    device.reply(accessList(5, {}));
    SSP2AccessList entries;
    // An entry already in the caller's list shows that a run replaces the contents instead of
    // adding to them.
    entries.push_back(SSP2_ACLENTRY());
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    ASSERT_TRUE(report(device));
    EXPECT_EQ(device.seen[1].cdb, cdbOf(0x86, 0, nullptr, 8));
    EXPECT_TRUE(entries.empty());
}

TEST(SSP2ReportACL, KeepsTheFirst91Of100Entries) {
    // An entry without drives takes 32 bytes, so 100 of them with the header make 3208 bytes, well
    // under the byte cap of the second read. All of them arrive, and it is the limit of 91 entries
    // that drops the last 9.
    std::vector<std::vector<uint8_t>> many(100, answerEntry(1, 1, 6, 1, {}));
    ScriptedScsiDevice device;
    device.reply(accessList(1, many));
    device.reply(accessList(1, many));
    SSP2AccessList entries;
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    ASSERT_TRUE(report(device));
    EXPECT_EQ(asVector(entries).size(), 91u);
}

TEST(SSP2ReportACL, WalksOnlyTheBytesReceived) {
    std::vector<uint8_t> list = accessList(1, {answerEntry(0, 1, 6, 1, {1}), answerEntry(0, 1, 6, 2, {2, 3})});
    ScriptedScsiDevice device;
    std::vector<uint8_t> shortHeader = list;
    // A stated length of 56 makes the second read ask for 60 bytes: the header and the first
    // 52-byte entry. The second reply then states more than it carries, which is accepted because
    // every requested byte came.
    putBigEndian32(shortHeader, 0, 8 + 52 - 4);  // the list grows between the two reads
    device.reply(shortHeader);
    device.reply(list);
    SSP2AccessList entries;
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    ASSERT_TRUE(report(device));
    std::vector<SSP2_ACLENTRY> got = asVector(entries);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(drivesOf(got[0]), (std::vector<uint16_t>{1}));
}

// An answer that stops short of what it states, or whose entries are not laid out as the box lays
// them out, is no list: the read fails as one whose reply failed its checks and keeps nothing.
TEST(SSP2ReportACL, AListThatIsNotWholeOrNotLaidOutAsEntriesFailsTheRead) {
    // The first entry fills bytes 8 to 39. The second has two 20-byte descriptors after its 32
    // fixed bytes and so fills bytes 40 to 111.
    const std::vector<uint8_t> list = accessList(7, {answerEntry(1, 1, 6, 1, {}), answerEntry(0, 1, 0, 2, {4, 5})});
    struct Case {
        const char* name;
        std::vector<uint8_t> header;
        std::vector<uint8_t> answer;
    };
    std::vector<Case> cases;
    cases.push_back({"list cut at 4 bytes", list, std::vector<uint8_t>(list.begin(), list.begin() + 4)});
    cases.push_back({"list cut inside the last entry", list, std::vector<uint8_t>(list.begin(), list.end() - 10)});
    cases.push_back({"header cut at 4 bytes", std::vector<uint8_t>(list.begin(), list.begin() + 4), list});
    std::vector<uint8_t> otherGeneration = list;
    // The header read reports generation 7 and the list read 8, so the two replies describe
    // different lists and the size taken from the first does not belong to the second.
    putBigEndian32(otherGeneration, 4, 8);
    cases.push_back({"another generation", list, otherGeneration});
    // The second entry starts at byte 40.
    const struct {
        const char* name;
        size_t at;
        uint8_t value;
    } fields[] = {{"an entry's byte 1 set", 40 + 1, 1},
                  {"an identifier length of 0", 8 + 7, 0},
                  {"an entry of kind 2", 40, 2},
                  {"an entry length of 30", 8 + 3, 30},
                  {"an entry length below its fixed part", 40 + 3, 4}};
    for (const auto& field : fields) {
        std::vector<uint8_t> bad = list;
        bad[field.at] = field.value;
        cases.push_back({field.name, list, bad});
    }
    std::vector<uint8_t> slack = accessList(7, {answerEntry(1, 1, 6, 1, {})});
    slack.resize(slack.size() + 20, 0);
    // The stated length is raised to 56 to agree with the 60 bytes sent. Only the zero bytes
    // behind the entry are left as a reason to fail.
    putBigEndian32(slack, 0, static_cast<uint32_t>(slack.size() - 4));
    cases.push_back({"20 bytes past the last entry", slack, slack});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedScsiDevice device;
        device.reply(c.header);
        device.reply(c.answer);
        SSP2AccessList entries;
        unsigned int generation = 0;
        SSP2ReportACL report(&entries, &generation);
        EXPECT_FALSE(report(device));
        EXPECT_EQ(report.i32LowLevelStatus(), ReplyChecks::UNSOUND_REPLY);
        EXPECT_TRUE(entries.empty());
        ASSERT_EQ(device.forgotten.size(), 1u) << "the answer is not kept";
        // The answer is dropped under the CDB that fetched it; back() is the last command sent,
        // whichever exchange the run stopped at.
        EXPECT_EQ(device.forgotten[0], device.seen.back().cdb);
    }
}

TEST(SSP2ReportACL, AFirstExchangeTheDeviceFailsEndsTheRead) {
    ScriptedScsiDevice device;
    ScriptedReply aborted;
    aborted.commandStatus = 4;
    device.replies.push_back(aborted);
    SSP2AccessList entries;
    unsigned int generation = 9;
    SSP2ReportACL report(&entries, &generation);
    EXPECT_FALSE(report(device));
    EXPECT_EQ(device.seen.size(), 1u);
    EXPECT_EQ(report.wCommandStatus(), 4);
    EXPECT_EQ(generation, 9u);
}

// The list as far as a limit lets it come: whole entries up to the cut, the rest left out.
TEST(SSP2ReportACL, CapsTheSecondReadAtTheDevicesLimitAndAtTheLargestPossibleList) {
    std::vector<uint16_t> everyDrive;
    for (uint16_t d = 0; d < 32; ++d) everyDrive.push_back(d);
    std::vector<uint8_t> endless =
        accessList(0, std::vector<std::vector<uint8_t>>(95, answerEntry(0, 1, 6, 1, everyDrive)));
    // Adding 4 to this length in 32 bits would wrap round to 3, so the size of the second read has
    // to be capped without such a sum deciding it.
    putBigEndian32(endless, 0, 0xFFFFFFFF);
    const std::vector<uint8_t> huge(endless.begin(), endless.begin() + 8);

    ScriptedScsiDevice device;
    device.limit = 100;
    device.reply(huge);
    // Header and three entries make 104 bytes, so the limit of 100 cuts the third entry. The run
    // still succeeds, unlike one whose reply is shorter than the request.
    device.reply(accessList(0, std::vector<std::vector<uint8_t>>(3, answerEntry(1, 1, 6, 1, {}))));
    SSP2AccessList entries;
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    EXPECT_TRUE(report(device));
    EXPECT_EQ(device.seen[1].bufferLength, 100u);

    ScriptedScsiDevice unlimited;
    unlimited.reply(huge);
    unlimited.reply(endless);
    EXPECT_TRUE(report(unlimited));
    // The largest list is the header and 91 entries of 32 descriptors each: 8 + 91 * 672 = 61160
    // bytes.
    EXPECT_EQ(unlimited.seen[1].bufferLength, 8u + 91u * (32u + 20u * 32u));
}

TEST(SSP2ReportACL, AFailedFirstReadLeavesTheGenerationAndTheListAlone) {
    ScriptedScsiDevice device;
    device.fail(5);
    SSP2AccessList entries;
    entries.push_back(SSP2_ACLENTRY());
    unsigned int generation = 9;
    SSP2ReportACL report(&entries, &generation);
    EXPECT_FALSE(report(device));
    EXPECT_EQ(generation, 9u);
    // The caller's list is emptied even though the first exchange failed; only the generation
    // keeps its earlier value.
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(device.seen.size(), 1u);
}

// The identifier bytes run from 0x10 to 0x1F, so a value found in the sent data tells which source
// byte landed there: 0x17 is byte 7, 0x1F byte 15. Drives are stored as given, with their order
// and duplicates.
SSP2_ACLENTRY entryFor(uint8_t type, uint8_t protocol, std::vector<uint16_t> drives, bool all = false) {
    SSP2_ACLENTRY entry;
    entry.bIdentifierType = type;
    entry.bProtocolIdentifier = protocol;
    for (int i = 0; i < 16; ++i) entry.initiatorID[i] = static_cast<uint8_t>(0x10 + i);
    for (uint16_t d : drives) entry.wLogicalDriveList.push_back(d);
    entry.isGrantAll = all;
    return entry;
}

TEST(SSP2ManageACL, WritesHeaderAndEntriesWithDescriptorsInAscendingOrder) {
    SSP2AccessList entries;
    // Duplicates collapse and the order becomes numeric, so this entry is sent with two
    // descriptors, for drives 1 and 3.
    entries.push_back(entryFor(1, 6, {3, 1, 3, 40}));  // 40 is beyond the storage system's 32 drives
    entries.push_back(entryFor(1, 0, {}, true));
    entries.push_back(entryFor(2, 0, {0}));
    ScriptedScsiDevice device;
    SSP2ManageACL manage(&entries, "NEWKEY", 0x01020304);
    manage.SSPKeyIs("OLDKEY12345");
    ASSERT_TRUE(manage(device));
    ASSERT_EQ(device.seen.size(), 1u);
    // The sum is 28 + 72 + 32 + 52 = 184, the bytes in use, and this is what the CDB states. The
    // buffer itself has room for 32 descriptors in each entry, 28 + 3 * 672 = 2044 bytes.
    const uint32_t filled = 28 + (32 + 40) + 32 + (32 + 20);
    EXPECT_EQ(device.seen[0].cdb, cdbOf(0x87, 0, nullptr, filled));
    const std::vector<uint8_t>& d = device.seen[0].dataOut;
    ASSERT_EQ(d.size(), 28u + 3u * (32u + 20u * 32u)) << "the whole room goes out, its tail zero";
    EXPECT_EQ(std::string(d.begin() + 4, d.begin() + 12), std::string("OLDKEY12", 8));
    // The explicit count of 8 keeps the two padding zeros, which a string built from the bare
    // literal would lose.
    EXPECT_EQ(std::string(d.begin() + 12, d.begin() + 20), std::string("NEWKEY\0\0", 8));
    EXPECT_EQ(d[24], 1);
    EXPECT_EQ(d[27], 4);
    const uint8_t* sas = &d[28];
    EXPECT_EQ(sas[0], 0);
    // The entry length leaves out the 4 bytes up to and including itself: 32 + 2 * 20 - 4 = 68.
    EXPECT_EQ((sas[2] << 8) | sas[3], 68);
    EXPECT_EQ(sas[4], 0);
    EXPECT_EQ(sas[5], 1);
    EXPECT_EQ(sas[7], 24);
    EXPECT_EQ(sas[8], 6);
    // Where the identifier starts depends on the entry: byte 12 for protocol 6, byte 16 for
    // protocol 0, and byte 8 for type 2, which sends all 16 bytes.
    EXPECT_EQ(sas[12], 0x10);
    EXPECT_EQ(sas[19], 0x17);
    EXPECT_EQ(sas[20], 0);
    // Descriptors start at entry byte 32 and are 20 bytes apart. Each carries its drive number
    // twice, at its bytes 4 and 12, hence 36 and 44 for the first and 56 and 64 for the second.
    EXPECT_EQ(std::vector<uint8_t>(sas + 36, sas + 38), (std::vector<uint8_t>{0x40, 0x01}));
    EXPECT_EQ(std::vector<uint8_t>(sas + 44, sas + 46), (std::vector<uint8_t>{0x40, 0x01}));
    EXPECT_EQ(std::vector<uint8_t>(sas + 56, sas + 58), (std::vector<uint8_t>{0x40, 0x03}));
    EXPECT_EQ(std::vector<uint8_t>(sas + 64, sas + 66), (std::vector<uint8_t>{0x40, 0x03}));
    const uint8_t* fc = sas + 72;
    EXPECT_EQ(fc[0], 1);
    EXPECT_EQ((fc[2] << 8) | fc[3], 28);
    EXPECT_EQ(fc[16], 0x10);
    EXPECT_EQ(fc[12], 0);
    const uint8_t* other = fc + 32;
    EXPECT_EQ(other[4], 0x80);
    EXPECT_EQ(other[5], 0);
    EXPECT_EQ(other[8], 0x10);
    EXPECT_EQ(other[23], 0x1F);
    EXPECT_EQ(std::vector<uint8_t>(other + 36, other + 38), (std::vector<uint8_t>{0x40, 0x00}));
    EXPECT_TRUE(std::all_of(d.begin() + filled, d.end(), [](uint8_t b) { return b == 0; }));
}

// The storage system's logical drives are numbered from 0 up to its maximum (32 on a device that is
// no controller) minus one: the highest of them is sent like any other, the maximum itself is not.
TEST(SSP2ManageACL, GrantsTheHighestLogicalDriveAndNoneAtTheMaximum) {
    SSP2AccessList entries;
    // The drive out of range comes first, so leaving it out must not end the walk before 31 is
    // reached.
    entries.push_back(entryFor(1, 6, {32, 31}));
    ScriptedScsiDevice device;
    SSP2ManageACL manage(&entries, "", 1);
    ASSERT_TRUE(manage(device));
    EXPECT_EQ(device.seen[0].cdb, cdbOf(0x87, 0, nullptr, 28 + 32 + 20));
    const uint8_t* entry = &device.seen[0].dataOut[28];
    EXPECT_EQ((entry[2] << 8) | entry[3], 48);
    EXPECT_EQ(std::vector<uint8_t>(entry + 36, entry + 38), (std::vector<uint8_t>{0x40, 31}));
    EXPECT_EQ(std::vector<uint8_t>(entry + 44, entry + 46), (std::vector<uint8_t>{0x40, 31}));
}

TEST(SSP2ManageACL, SendsTheFirst91Entries) {
    SSP2AccessList entries;
    for (int i = 0; i < 95; ++i) entries.push_back(entryFor(1, 6, {}, true));
    ScriptedScsiDevice device;
    SSP2ManageACL manage(&entries, "", 1);
    ASSERT_TRUE(manage(device));
    // The four entries over the limit are left out of the stated length too: 28 + 91 * 32 = 2940.
    EXPECT_EQ(device.seen[0].cdb, cdbOf(0x87, 0, nullptr, 28 + 91 * 32));
}

TEST(SSP2DisableACL, SendsTheKeyInTwelveBytes) {
    ScriptedScsiDevice device;
    SSP2DisableACL disable;
    disable.SSPKeyIs("ABC");
    ASSERT_TRUE(disable(device));
    EXPECT_EQ(device.seen[0].cdb, cdbOf(0x87, 1, nullptr, 12));
    // Four zero bytes come before the key, which is padded with zeros to 8 bytes. The CDB carries
    // no key, only the length 12.
    EXPECT_EQ(device.seen[0].dataOut, (std::vector<uint8_t>{0, 0, 0, 0, 'A', 'B', 'C', 0, 0, 0, 0, 0}));
}

}  // namespace
