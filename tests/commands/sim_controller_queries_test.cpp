// The scan, physical LUN report and serial output buffer against the simulated library.
#include "commands/accesscontrolkey.h"
#include "commands/cissscan.h"
#include "commands/hostmodecommands.h"
#include "commands/readsob.h"
#include "commands/reportphysicallunstype2.h"
#include "commands/ssp2accesslist.h"
#include "io/concretescsidevice.h"
#include "io/fibrehbaiterator.h"
#include "io/localarraycontrolleriterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "tests/support/simulated_state_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The tests below depend on these values. The drives sit in bays 1 and 4, so a report that
// numbered them in sequence would be caught, and just one of the two cages has `sep` set, so the
// other must stay out of the LUN report. The firmware version and the second drive's location must
// turn up in the serial output buffer.
const char* kTwoDrivesOneProcessor = R"({
  "name": "two drives",
  "controllers": [{
    "slot": 1, "model_code": "0x4A2B1A7C", "firmware": "3.10", "serial": "KDXC00099",
    "chassis_serial": "KDXS00001", "cache_serial": "KDXK9001", "access_id": "", "hardware_name": "",
    "sas": true, "max_logical": 32, "max_physical": 128,
    "pci": {"bus": 5, "device": 0, "function": 0},
    "physical_drives": [
      {"location": "1I:1:1", "blocks": 1000000, "model": "QV      KX0300SAS15", "serial": "A1", "firmware": "KX04"},
      {"location": "1I:1:4", "blocks": 1000000, "model": "QV      KX0300SAS15", "serial": "A2", "firmware": "KX04"}
    ],
    "enclosures": [{"box": 1, "kind": "cage", "port": "1I", "bays": 8, "serial": "CAGE1", "sep": true},
                   {"box": 2, "kind": "cage", "port": "2I", "bays": 8, "serial": "CAGE2", "sep": false}]
  }]
})";

class SimControllerQueries : public SimulatedStateFixture {
protected:
    void SetUp() override {
        useTopologyText(kTwoDrivesOneProcessor);
        LocalArrayControllerIterator controllers;
        // The topology describes one controller, so the first handle is the one meant.
        ASSERT_EQ(controllers.count(), 1u);
        m_handle = *controllers.begin();
    }
    IMHANDLE m_handle = nullptr;
};

TEST_F(SimControllerQueries, ThePhysicalLunReportListsEveryDriveAndTheEnclosureProcessor) {
    ConcreteSCSIDevice controller(m_handle);
    ReportPhysicalLunsType2 report;
    ASSERT_TRUE(report(controller));
    std::vector<std::vector<uint8_t>> entries;
    // Reduces each entry to three address bytes and the device type, so the whole report can be
    // compared at once. The drive at 1I:1:4 becomes {1, 4, 0, 0}.
    for (auto it = report.begin(); it != report.end(); ++it)
        entries.push_back({it->bLunAddress[1], it->bLunAddress[2], it->bLunAddress[3], it->bDeviceType});
    // The comparison covers order and count: both drives, then the processor of the first cage
    // with device type 6. An entry for the second cage would make it fail.
    EXPECT_EQ(entries, (std::vector<std::vector<uint8_t>>{{1, 1, 0, 0}, {1, 4, 0, 0}, {1, 0, 0, 6}}));
    // 195 is opcode 0xC3 in decimal.
    auto sends = requestLog("call = 'scsi' AND opcode = 195");
    ASSERT_EQ(sends.size(), 2u);
    // The first request has room for 8 bytes, just the header, which tells how much there is to
    // fetch. The second asks for 0x50, which is 80 = 8 + 3 * 24.
    EXPECT_EQ(sends[0].cdb, "C30200000000000000080000");
    EXPECT_EQ(sends[1].cdb, "C30200000000000000500000") << "header and three entries: 80 bytes";
}

TEST_F(SimControllerQueries, TheSerialOutputBufferCarriesTheFirmwareLog) {
    ConcreteSCSIDevice controller(m_handle);
    ReadSOB read;
    ASSERT_TRUE(read(controller));
    ASSERT_NE(read.pBuffer(), nullptr);
    uint32_t version, length;
    // The header words are copied out because the buffer is plain bytes with no promise of
    // alignment.
    std::memcpy(&version, read.pBuffer(), 4);
    std::memcpy(&length, read.pBuffer() + 8, 4);
    EXPECT_EQ(version, 2u);
    // Must be fatal: the subtraction below is unsigned, and a length under 1024 would wrap to a
    // huge string size.
    ASSERT_GT(length, 1024u);
    const std::string log(reinterpret_cast<const char*>(read.pBuffer()) + 1024, length - 1024);
    // Position 0 means that the log text starts right after the 1024 header bytes.
    EXPECT_EQ(log.find("Firmware 3.10 started"), 0u);
    EXPECT_NE(log.find("Drive 1I:1:4 online"), std::string::npos);
    EXPECT_EQ(requestLog("call = 'scsi' AND opcode = 60").size(), 2u);
}

TEST_F(SimControllerQueries, TheControllerScanIsAnsweredInTheExtendedMode) {
    ConcreteSCSIDevice controller(m_handle);
    CISSScan scan;
    EXPECT_TRUE(scan(controller));
    // The log is read before rescanScsiBus runs, so requests made by that call cannot affect the
    // count.
    auto sends = requestLog("call = 'scsi' AND opcode = 2");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].cdb, "02000000000000000000000000000000");
    EXPECT_EQ(controller.rescanScsiBus(), true);
}

TEST_F(SimControllerQueries, ALocalControllerRefusesHostModes) {
    ConcreteSCSIDevice controller(m_handle);
    HostModeTable modes;
    // A value other than zero, so that a refused command which cleared or overwrote the caller's
    // number would be noticed at the end.
    unsigned int generation = 5;
    ReportHostModes report(&modes, &generation);
    EXPECT_FALSE(report(controller));
    EXPECT_EQ(report.bSenseKey(), 5);
    EXPECT_EQ(generation, 5u);
}

// Reaches the storage system the long way: the topology is loaded, the one adapter is found, and
// the controllers behind it are listed through that adapter's handle.
class SimStorageSystemQueries : public SimulatedStateFixture {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("storage-system.json"));
        FibreHBAIterator adapters;
        ASSERT_EQ(adapters.count(), 1u);
        RemoteArrayControllerIterator remotes(*adapters.begin());
        ASSERT_GT(remotes.count(), 0u);
        m_handle = *remotes.begin();
    }
    IMHANDLE m_handle = nullptr;
};

TEST_F(SimStorageSystemQueries, HostAttributesNameEachInitiatorWithItsModeFromTheModeTable) {
    ConcreteSCSIDevice storageSystem(m_handle);
    HostModeTable modes;
    unsigned int generation = 0;
    ReportHostModes reportModes(&modes, &generation);
    // The key has to be set before the command runs, since it travels with the request.
    reportModes.HostModeKeyIs(AccessControl::sspAccessKey());
    ASSERT_TRUE(reportModes(storageSystem));
    HostAttributeList attributes;
    ReportHostAttributes reportAttributes(&attributes, &generation);
    reportAttributes.HostModeKeyIs(AccessControl::sspAccessKey());
    ASSERT_TRUE(reportAttributes(storageSystem));
    std::vector<std::string> seen;
    // Joins the two answers: the mode number in each attribute entry selects a name from the table
    // read before. The alias is cut to its first 5 characters, and the last byte of the port name
    // is printed in decimal, so 0xEF appears as 239.
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        seen.push_back(std::string(it->bHostAlias, 5) + "=" + modes[it->bHostModeNumber].c_str() + "/" +
                       std::to_string(it->bWWPN[7]));
    EXPECT_EQ(seen, (std::vector<std::string>{"hostA=Windows/1", "hostB=Server/239"}));
    // It was 0 before the commands ran, so the number did come from the storage system.
    EXPECT_EQ(generation, 1u);
}

// The shipped storage system keeps the program's default key: discovery's probe key is refused,
// so presentation reads as on, and the program's own key opens the list.
TEST_F(SimStorageSystemQueries, TheAccessListGrantsEveryKnownInitiatorEverything) {
    ConcreteSCSIDevice storageSystem(m_handle);
    SSP2AccessList entries;
    unsigned int generation = 0;
    SSP2ReportACL probe(&entries, &generation);
    probe.SSPKeyIs(AccessControl::PROBE_KEY);
    // The refused probe uses the same list and generation variables as the real report. The exact
    // comparison of the entries further down would show anything it left in them.
    EXPECT_FALSE(probe(storageSystem));
    SSP2ReportACL report(&entries, &generation);
    report.SSPKeyIs(AccessControl::sspAccessKey());
    ASSERT_TRUE(report(storageSystem));
    std::vector<int> lastBytes;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        EXPECT_TRUE(it->isGrantAll);
        EXPECT_EQ(it->bProtocolIdentifier, 0);
        lastBytes.push_back(it->initiatorID[7]);
    }
    // The same two initiators as in the host attributes test, where 0xEF reads as 239.
    EXPECT_EQ(lastBytes, (std::vector<int>{0x01, 0xEF}));
    auto sends = requestLog("call = 'scsi' AND opcode = 134");
    // One send for the refused probe and two for the report. The allocation length of the last is
    // 0x48, which is 72 = 8 + 2 * 32.
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[2].cdb, "86004B44585353504B59000000480000")
        << "the key, then 8 header bytes and two 32-byte entries";
}

}  // namespace
