// The modify command's preferred path mode, host modes and connection names through the real
// program: each change is what the next run's listing shows, and a change the box refuses is
// reported and leaves the listing as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"
#include "tests/support/request_log.h"

namespace {

using kdxtest::sspAdapter;

const char kVariety[] = "variety.json";
const char kBox[] = "storage-system.json";
const char kHostA[] = "502AB5D400000001";
const char kHostB[] = "502AB5D5000000EF";

class ModifyPathsAndHosts : public kdxtest::SimTopologyTest {
protected:
    std::string pathMode() {
        const std::string detail = run(kVariety, {"ctrl", "ch=sas shelf", "show", "detail"}).out;
        const std::string::size_type at = detail.find("   Preferred Path Mode: ");
        return at == std::string::npos ? "" : detail.substr(at + 24, detail.find('\n', at) - at - 24);
    }
    std::vector<std::string> onBox(const std::vector<std::string>& words) const {
        std::vector<std::string> line = {"ctrl", "ch=lab array", "modify"};
        line.insert(line.end(), words.begin(), words.end());
        return line;
    }
    // The host-attribute and connection-name writes sent to the box so far.
    std::size_t hostWrites() {
        useTopology(kBox);
        return readRequestLog(m_setup.stateFile,
                              "direction = 2 AND ((call = 'scsi' AND opcode = 135) OR "
                              "(call = 'bmic' AND opcode = 214))")
            .size();
    }
    // The box's presentation listing: host A is the local adapter, host B a remote one, both
    // reaching the box's one logical drive.
    void expectHosts(const std::string& nameA, const std::string& modeA, const std::string& nameB,
                     const std::string& modeB) {
        expectRun(kBox, {"ctrl", "ch=lab array", "show", "ssp"},
                  "\nKDX Voskar 50 Storage in lab array\n" + sspAdapter(kHostA, nameA, "Local", "Online", modeA) +
                      "      logicaldrive 1 is unmasked\n" + sspAdapter(kHostB, nameB, "Remote", "Online", modeB) +
                      "      logicaldrive 1 is unmasked\n\n");
    }
};

TEST_F(ModifyPathsAndHosts, APreferredPathModeSetIsShownByTheNextRun) {
    ASSERT_EQ(pathMode(), "Manual");
    expectRun(kVariety, {"ctrl", "ch=sas shelf", "modify", "preferredpathmode=automatic"}, "");
    EXPECT_EQ(pathMode(), "Automatic");
    expectRun(kVariety, {"ctrl", "ch=sas shelf", "modify", "preferredpathmode=manual"}, "");
    EXPECT_EQ(pathMode(), "Manual");
}

TEST_F(ModifyPathsAndHosts, AHostModeSetByAdapterIdOrConnectionNameIsShownByTheNextRun) {
    expectHosts("hostA", "Windows", "hostB", "Server");
    expectRun(kBox, onBox({"adapterid=502AB5D400000001", "hostmode=Server"}), "");
    expectHosts("hostA", "Server", "hostB", "Server");
    expectRun(kBox, onBox({"connectionname=hostB", "hostmode=Default"}), "");
    expectHosts("hostA", "Server", "hostB", "Default");
}

TEST_F(ModifyPathsAndHosts, AConnectionNameGivenOrRemovedIsShownByTheNextRun) {
    expectRun(kBox, onBox({"adapterid=502AB5D5000000EF", "connectionname=backup server"}), "");
    expectHosts("hostA", "Windows", "backup server", "Server");
    // A name goes only once its host is back in the default mode.
    expectRun(kBox, onBox({"connectionname=backup server", "hostmode=Default"}), "");
    expectRun(kBox, onBox({"adapterid=502AB5D5000000EF", "connectionname="}), "");
    expectHosts("hostA", "Windows", "Unknown", "Default");
    expectRun(kBox, onBox({"adapterid=502AB5D5000000EF", "connectionname=hostB"}), "");
    expectHosts("hostA", "Windows", "hostB", "Default");
}

TEST_F(ModifyPathsAndHosts, ANameOrModeTheBoxRefusesIsReportedAndTheListingStays) {
    expectRefusedWrite(kBox, "bmic 0xD6 1 scsi=2 key=5 asc=0x26 ascq=0",
                       onBox({"adapterid=502AB5D5000000EF", "connectionname=backup server"}));
    expectHosts("hostA", "Windows", "hostB", "Server");
    // Refused with the access key and again without one.
    expectRefusedWrite(kBox, "scsi 0x87 2 action=0x19 scsi=2 key=5 asc=0x26 ascq=0",
                       onBox({"adapterid=502AB5D400000001", "hostmode=Server"}));
    expectHosts("hostA", "Windows", "hostB", "Server");
}

// Another writer has replaced host A's port name in every host-attribute entry: no entry is host
// A's, so no mode can be set, and the change fails before it writes back any entry or the name
// table.
TEST_F(ModifyPathsAndHosts, AHostModeForAHostWithoutAnEntryFailsAndWritesNothing) {
    run(kBox, {"ctrl", "all", "show"});
    kdxtest::runSimTool(m_setup, "fault scsi 0x86 100 action=0x19 reply=patch offset=16 bytes=502AB5D4000000AA");
    const std::size_t before = hostWrites();
    expectRun(kBox, onBox({"connectionname=hostA", "hostmode=Server"}), kdxtest::kFailedCommandReport, 1);
    EXPECT_EQ(hostWrites(), before);
}

}  // namespace
