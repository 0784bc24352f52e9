// Access lists, keys and host attributes of a simulated storage system: what a report shows, what
// a write changes, and what the storage system refuses, with the CDBs its request log shows.
#include "commands/hostmodecommands.h"
#include "commands/ssp1accesslist.h"
#include "commands/ssp2accesslist.h"
#include "io/concretescsidevice.h"
#include "io/fibrehbaiterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "tests/commands/raw_scsi_command.h"
#include "tests/support/simulated_state_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Both arguments are pasted into the JSON unquoted, so accessControl has to be a complete object
// and initiators a complete array. The single mirrored array holds two logical drives, and the
// access lists below refer to them as drives 0 and 1.
std::string storageSystemWith(const std::string& accessControl, const std::string& initiators) {
    return R"({"name": "access", "controllers": [], "hbas": [{
    "slot": 2, "model_code": "0x4A2B2001", "node_wwn": "502AB5D900AABB00", "port_wwn": "502AB5D900AABB01",
    "storage_systems": [{
      "product_id": "QV SERVENTA 1000", "chassis_serial": "SS1", "access_control": )" +
           accessControl + R"(,
      "controllers": [{"serial": "KDXC00501", "firmware": "2.10", "sas": false, "model_code": "0x4A2B3001"}],
      "physical_drives": [
        {"location": "1:1:1", "blocks": 1000000, "model": "QV      KX0072SCSI10", "serial": "B1"},
        {"location": "1:1:2", "blocks": 1000000, "model": "QV      KX0072SCSI10", "serial": "B2"}],
      "arrays": [{"drives": ["1:1:1", "1:1:2"],
                  "logical_drives": [{"raid": "1", "blocks": 100000}, {"raid": "1", "blocks": 100000}]}],
      "initiators": )" +
           initiators + "}]}]}";
}

// The three ways to state access: hostA leaves it out and is granted every drive, hostB names
// drive 0, and hostC says "none", which gives it no entry in the report at all.
const char* kThreeInitiators = R"([
  {"wwpn": "502AB5D900AABB01", "connection_name": "hostA", "host_mode": "Windows"},
  {"wwpn": "502AB5D1C9ABCDEF", "connection_name": "hostB", "host_mode": "Server", "access": [0]},
  {"wwpn": "502AB5D1C9000001", "connection_name": "hostC", "host_mode": "Default", "access": "none"}])";

// Two upper-case digits for each byte, so 8 bytes give 16 characters, in the form the expected
// strings use. The buffer has room for the two digits and the terminator.
std::string hex(const uint8_t* bytes, size_t length) {
    std::string text;
    char digits[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof(digits), "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// An entry written as the identifier, then "*" for every drive or the drive numbers.
std::string describe(const SSP2_ACLENTRY& entry) {
    // The first 8 bytes of the identifier are shown. hostB, with type 1, protocol 0 and drive 0,
    // becomes "1/0 502AB5D1C9ABCDEF 0".
    std::string text = std::to_string(entry.bIdentifierType) + "/" + std::to_string(entry.bProtocolIdentifier) + " " +
                       hex(entry.initiatorID, 8);
    // A grant of every drive ends the text here, so drive numbers left in such an entry would not
    // show.
    if (entry.isGrantAll) return text + " *";
    for (auto it = entry.wLogicalDriveList.begin(); it != entry.wLogicalDriveList.end(); ++it)
        text += " " + std::to_string(*it);
    return text;
}

// Steps through the list with a second iterator one place behind the end. The list must have at
// least one entry, because for an empty one the iterator returned through would be the end itself.
// The return type follows the dereferenced iterator, which lets a caller change the entry in
// place.
template <class List>
auto last(List& list) -> decltype(*list.begin()) {
    auto at = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it) at = it;
    return *at;
}

class SimScsiAccessControl : public SimulatedStateFixture {
protected:
    // The topology has to be loaded before the iterators look for adapters. A test may call this
    // again to work on another storage system, and the device of the earlier one is then released.
    // A failed ASSERT returns from here with m_storageSystem unchanged.
    void open(const std::string& topology) {
        useTopologyText(topology);
        FibreHBAIterator adapters;
        ASSERT_EQ(adapters.count(), 1u);
        RemoteArrayControllerIterator remotes(*adapters.begin());
        ASSERT_EQ(remotes.count(), 1u);
        m_storageSystem.reset(new ConcreteSCSIDevice(*remotes.begin()));
    }
    void SetUp() override { open(storageSystemWith(R"({"key": "SECRET1"})", kThreeInitiators)); }

    // The list as a report with the key gives it; false when the report was refused.
    bool report(const char* key, std::vector<std::string>& entries, unsigned int& generation,
                SSP2AccessList* raw = nullptr) {
        // The command fills a list of its own, so the caller's entries and raw copy are replaced
        // whatever the outcome, and nothing from an earlier report remains in them.
        SSP2AccessList list;
        SSP2ReportACL read(&list, &generation);
        read.SSPKeyIs(key);
        const bool ok = read(*m_storageSystem);
        // The sense bytes are copied out because the command object ends with this call, while the
        // tests check them afterwards.
        m_lastAsc = read.bASC();
        m_lastAscq = read.bASCQ();
        entries.clear();
        for (auto it = list.begin(); it != list.end(); ++it) entries.push_back(describe(*it));
        // Tests that write a list back ask for this copy, since the text in entries cannot be
        // turned back into a list.
        if (raw) *raw = list;
        return ok;
    }
    // For tests that need just the entries. A refused report is recorded as a failure, and the
    // test goes on with the entries it got.
    std::vector<std::string> listWith(const char* key) {
        std::vector<std::string> entries;
        unsigned int generation = 0;
        EXPECT_TRUE(report(key, entries, generation));
        return entries;
    }

    std::unique_ptr<ConcreteSCSIDevice> m_storageSystem;
    // Sense bytes of the latest call to report, overwritten by each new call.
    uint8_t m_lastAsc = 0, m_lastAscq = 0;
};

TEST_F(SimScsiAccessControl, TheReportShowsEachInitiatorsGrantAsTheTopologySetsIt) {
    std::vector<std::string> entries;
    unsigned int generation = 0;
    ASSERT_TRUE(report("SECRET1", entries, generation));
    EXPECT_EQ(entries, (std::vector<std::string>{"1/0 502AB5D900AABB01 *", "1/0 502AB5D1C9ABCDEF 0"}))
        << "hostC has no entry";
    EXPECT_EQ(generation, 1u);
    // The log is filtered by the decimal opcode, 134 being 0x86. One report makes two requests:
    // the first asks for the 8 header bytes, the second for the whole length, 0x5C = 92 = 8 + 32 +
    // 52. The key stands in bytes 2 to 9 of both CDBs, filled up with a zero byte.
    auto sent = requestLog("call = 'scsi' AND opcode = 134");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].cdb, "86005345435245543100000000080000");
    EXPECT_EQ(sent[1].cdb, "860053454352455431000000005C0000") << "8 header bytes, 32 and 52 bytes of entries";
}

TEST_F(SimScsiAccessControl, WhileAccessControlIsOnOnlyItsKeyIsAccepted) {
    struct Case {
        const char* key;
        bool accepted;
    };
    // The last case is the right key without its final character, which shows that a matching
    // beginning is not enough.
    for (const Case& c : {Case{"SECRET1", true}, Case{"WRONGKEY", false}, Case{"", false}, Case{"SECRET", false}}) {
        SCOPED_TRACE(c.key);
        std::vector<std::string> entries;
        unsigned int generation = 0;
        EXPECT_EQ(report(c.key, entries, generation), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(m_lastAsc, 0x20);
            EXPECT_EQ(m_lastAscq, 0x03);
            EXPECT_TRUE(entries.empty());
        }
    }
}

TEST_F(SimScsiAccessControl, AWrittenListReplacesTheOldOneUnderTheNewKey) {
    SSP2AccessList list;
    std::vector<std::string> before;
    unsigned int generation = 0;
    // The write below needs both results of this report: the list as a starting point and the
    // generation it was read at.
    ASSERT_TRUE(report("SECRET1", before, generation, &list));
    // hostC has no entry, so the last one is hostB's. With drives 0 and 1 it grows from 52 to 72
    // bytes, 20 for each drive number.
    last(list).wLogicalDriveList.push_back(1);
    SSP2_ACLENTRY sas;
    sas.bIdentifierType = 1;
    sas.bProtocolIdentifier = 6;
    const uint8_t address[8] = {0x50, 0x2A, 0xB5, 0xD8, 0x12, 0x34, 0x56, 0x78};
    std::memcpy(sas.initiatorID, address, 8);
    sas.wLogicalDriveList.push_back(1);
    list.push_back(sas);
    // Two keys are involved: the constructor takes the one that will hold from now on, and
    // SSPKeyIs the one that opens the present list.
    SSP2ManageACL write(&list, "NEWKEY01", generation);
    write.SSPKeyIs("SECRET1");
    ASSERT_TRUE(write(*m_storageSystem));

    std::vector<std::string> after;
    unsigned int raised = 0;
    ASSERT_TRUE(report("NEWKEY01", after, raised));
    EXPECT_EQ(after, (std::vector<std::string>{"1/0 502AB5D900AABB01 *", "1/0 502AB5D1C9ABCDEF 0 1",
                                               "1/6 502AB5D812345678 1"}));
    EXPECT_EQ(raised, generation + 1);
    EXPECT_FALSE(report("SECRET1", after, raised)) << "the old key no longer opens the list";

    auto sent = requestLog("call = 'scsi' AND opcode = 135");
    ASSERT_EQ(sent.size(), 1u);
    // The length 0xB8 is 184 = 28 + 32 + 72 + 52. Unlike the report's CDB, this one has zeros
    // where the key would stand.
    EXPECT_EQ(sent[0].cdb, "87000000000000000000000000B80000") << "28 header bytes, then entries of 32, 72 and 52";
    EXPECT_EQ(sent[0].direction, 2u);
}

// Two writes are refused here, one for its generation and one for its key. The list and the
// generation must come through both unchanged.
TEST_F(SimScsiAccessControl, AWriteOnAnOlderGenerationOrWithADriveBeyondTheControllerIsRefused) {
    SSP2AccessList list;
    std::vector<std::string> before;
    unsigned int generation = 0;
    ASSERT_TRUE(report("SECRET1", before, generation, &list));
    // Takes hostA's full grant away in the local copy, so that a write accepted by mistake would
    // show when the list is compared at the end.
    list.begin()->isGrantAll = false;

    // The key is right and the generation is 0 instead of 1, so the sense code 0x26 can be put
    // down to the generation.
    SSP2ManageACL stale(&list, "SECRET1", generation - 1);
    stale.SSPKeyIs("SECRET1");
    EXPECT_FALSE(stale(*m_storageSystem));
    EXPECT_EQ(stale.bASC(), 0x26);

    SSP2_ACLENTRY raw;
    raw.bIdentifierType = 0;
    // The text is exactly 16 characters long and is copied without its terminator.
    std::memcpy(raw.initiatorID, "RAW-IDENTIFIER16", 16);
    list.push_back(raw);
    // The generation is the current one this time. The sense code 0x20 is the same one a report
    // with a wrong key gets, which tells this refusal from the one before.
    SSP2ManageACL wrongKey(&list, "SECRET1", generation);
    wrongKey.SSPKeyIs("NOTMINE");
    EXPECT_FALSE(wrongKey(*m_storageSystem));
    EXPECT_EQ(wrongKey.bASC(), 0x20);

    // The report shows the entries as an initiator's tool would see them, and the query after it
    // confirms that the stored generation did not move either.
    EXPECT_EQ(listWith("SECRET1"), before) << "nothing refused changed the list";
    EXPECT_EQ(simState("SELECT generation FROM access_control"), (std::vector<std::string>{"1"}));
}

TEST_F(SimScsiAccessControl, SwitchedOffTheStorageSystemForgetsItsListAndItsKey) {
    SSP2DisableACL off;
    off.SSPKeyIs("SECRET1");
    ASSERT_TRUE(off(*m_storageSystem));
    std::vector<std::string> entries;
    unsigned int generation = 0;
    EXPECT_TRUE(report("ANYPROBE", entries, generation)) << "any key is accepted now";
    EXPECT_TRUE(entries.empty());
    // Switching off counts as a change like a written list does, so the generation goes from 1 to
    // 2.
    EXPECT_EQ(generation, 2u);
    EXPECT_EQ(simState("SELECT enabled || ' ' || hex(key) FROM access_control"),
              (std::vector<std::string>{"0 0000000000000000"}));
    auto sent = requestLog("call = 'scsi' AND opcode = 135");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cdb, "870100000000000000000000000C0000");
}

std::string describe(const HOST_MODE_ATTRIBUTE& host, HostModeTable& modes) {
    // The alias is a 16-byte field that a long name could fill without a terminator, hence the
    // bounded length. The mode number is looked up in the table read from the storage system, so
    // the expected text holds names and not numbers.
    return hex(host.bWWPN, 8) + " " + std::string(host.bHostAlias, strnlen(host.bHostAlias, 16)) + " " +
           modes[host.bHostModeNumber].c_str();
}

TEST_F(SimScsiAccessControl, WrittenHostAttributesShowInTheNextReport) {
    HostModeTable modes;
    unsigned int generation = 0;
    ReportHostModes readModes(&modes, &generation);
    readModes.HostModeKeyIs("SECRET1");
    ASSERT_TRUE(readModes(*m_storageSystem));
    // 0 stands for "not found" until the loop finds the name. That works because number 0 belongs
    // to another mode: the host added below with number 0 is reported as "Default".
    uint8_t cluster = 0;
    for (auto it = modes.begin(); it != modes.end(); ++it)
        if (std::string(it->second.c_str()) == "Cluster") cluster = it->first;
    ASSERT_NE(cluster, 0);

    HostAttributeList hosts;
    // This read stores its generation over the one from the mode table, and the write below passes
    // that value on.
    ReportHostAttributes read(&hosts, &generation);
    read.HostModeKeyIs("SECRET1");
    ASSERT_TRUE(read(*m_storageSystem));
    // hostC counts here although it is missing from the access list: host attributes do not depend
    // on a grant.
    ASSERT_EQ(hosts.size(), 3u);
    auto second = hosts.begin();
    ++second;
    second->bHostModeNumber = cluster;
    // Clearing all 16 bytes first means that nothing of the old name can follow the new one, and
    // it supplies the terminator, which the copy of 9 characters leaves out.
    std::memset(second->bHostAlias, 0, 16);
    std::memcpy(second->bHostAlias, "hostB-new", 9);
    // Starting from zero gives the new host mode number 0 and fills its alias up with zero bytes.
    HOST_MODE_ATTRIBUTE added = {};
    const uint8_t port[8] = {0x50, 0x2A, 0xB5, 0xD2, 0xE0, 0x01, 0x02, 0x03};
    std::memcpy(added.bWWPN, port, 8);
    std::memcpy(added.bHostAlias, "hostD", 5);
    hosts.push_back(added);
    MaintainHostAttributes write(&hosts, "SECRET1", generation);
    write.HostModeKeyIs("SECRET1");
    ASSERT_TRUE(write(*m_storageSystem));

    HostAttributeList after;
    unsigned int raised = 0;
    ReportHostAttributes reread(&after, &raised);
    reread.HostModeKeyIs("SECRET1");
    ASSERT_TRUE(reread(*m_storageSystem));
    std::vector<std::string> seen;
    for (auto it = after.begin(); it != after.end(); ++it) seen.push_back(describe(*it, modes));
    EXPECT_EQ(seen, (std::vector<std::string>{"502AB5D900AABB01 hostA Windows", "502AB5D1C9ABCDEF hostB-new Cluster",
                                              "502AB5D1C9000001 hostC Default", "502AB5D2E0010203 hostD Default"}));
    EXPECT_EQ(raised, generation + 1);

    // The list, key and generation are all current, so the unknown mode number 200 is what gets
    // this write refused.
    after.begin()->bHostModeNumber = 200;
    MaintainHostAttributes unknownMode(&after, "SECRET1", raised);
    unknownMode.HostModeKeyIs("SECRET1");
    EXPECT_FALSE(unknownMode(*m_storageSystem));
    EXPECT_EQ(unknownMode.bASC(), 0x26);
    EXPECT_EQ(simState("SELECT host_mode FROM initiators ORDER BY id LIMIT 1"), (std::vector<std::string>{"Windows"}));

    auto sent = requestLog("call = 'scsi' AND opcode = 135");
    // The refused write is logged too, which makes two. The first one's length, 0xBC, is 188 = 28
    // + 4 * 40.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].cdb, "87190000000000000000000000BC0000") << "28 header bytes and four hosts";
}

TEST_F(SimScsiAccessControl, AFirstGenerationStorageSystemKeepsItsOwnListAndSwitch) {
    // Replaces the storage system from SetUp with one of format 1. Only hostA has a node name, so
    // hostB's second identifier is reported as zeros.
    open(storageSystemWith(R"({"format": 1})", R"([
    {"wwpn": "502AB5D900AABB01", "node_wwn": "502AB5D900AABB00", "connection_name": "hostA", "host_mode": "Windows"},
    {"wwpn": "502AB5D1C9ABCDEF", "connection_name": "hostB", "host_mode": "Server"}])"));
    // Starts as false so that a true value must have come from the report. The second report
    // reuses the variable, which is true by then, for the opposite check.
    bool enabled = false;
    SSP1AccessList list;
    SSP1ReportACL read(&enabled, &list);
    ASSERT_TRUE(read(*m_storageSystem));
    EXPECT_TRUE(enabled);
    std::vector<std::string> seen;
    for (auto it = list.begin(); it != list.end(); ++it)
        seen.push_back(hex(it->bIdentifier1, 8) + "/" + hex(it->bIdentifier2, 8));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"502AB5D900AABB01/502AB5D900AABB00", "502AB5D1C9ABCDEF/0000000000000000"}));

    list.pop_back();
    list.begin()->bAccessFlag = 1;
    // The switch and the list travel in one write. Here the list survives being switched off,
    // whereas the second-generation system above forgets its entries.
    SSP1ManageACL off(false, &list, "");
    ASSERT_TRUE(off(*m_storageSystem));
    SSP1AccessList after;
    SSP1ReportACL reread(&enabled, &after);
    ASSERT_TRUE(reread(*m_storageSystem));
    EXPECT_FALSE(enabled);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(hex(after.begin()->bIdentifier1, 8), "502AB5D900AABB01");
    EXPECT_EQ(simState("SELECT access_flag FROM access_entries"), (std::vector<std::string>{"1"}));

    auto reports = requestLog("call = 'scsi' AND opcode = 134");
    // Two reports give two requests, so this format has no header request first: each asks for a
    // fixed 0x0A08 = 2568 bytes.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].cdb, "8600000000000000000000000A080000");
    auto writes = requestLog("call = 'scsi' AND opcode = 135");
    ASSERT_EQ(writes.size(), 1u);
    // 0x3C is 60, which leaves 40 bytes for the one descriptor.
    EXPECT_EQ(writes[0].cdb, "870100000000000000000000003C0000") << "20 header bytes and one descriptor";
}

}  // namespace
