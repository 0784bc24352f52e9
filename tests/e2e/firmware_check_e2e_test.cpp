// The firmware check of target selection through the real program: a controller of the one model
// that unsupported drives block ("unsupported-drive" topology: its box holds such a drive in box 1,
// bay 3) is shown, explained and left out of every command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"

namespace {

using kdxtest::CliRun;
using kdxtest::pad;

const char kTopology[] = "unsupported-drive.json";

// The controller's summary line, then the explanation wrapped at 79 columns and the listing of the
// drives, each behind a line end and followed by two: the last drive's line is followed by two
// empty lines.
const std::string kRefusal = "\n" + std::string("KDX Holvane SAS LFF Enclosure in odd shelf") + "  (" +
                             pad("sn: KDXC40101", 18) + pad(", csn: KDXS40100", 22) +
                             pad(", wwn: 502AB5D200040101", 18) +
                             ")\n"
                             "\nThere are one or more unsupported drives that must be removed before you can\n"
                             "use this controller.\n\n"
                             "\nUnsupported drives:\n   Box 1   Bay 3\n\n\n";

class FirmwareCheck : public kdxtest::SimTopologyTest {};

// A show that can show nothing else succeeds; a configuration command runs nothing and must not
// end as a success. Either way the controller is refused again on the next run.
TEST_F(FirmwareCheck, AControllerWithAnUnsupportedDriveIsShownExplainedAndLeftOut) {
    const std::vector<std::pair<std::vector<std::string>, int>> commands = {
        {{"ctrl", "ch=odd shelf", "show"}, 0},
        {{"ctrl", "ch=odd shelf", "delete", "forced"}, 1},
        {{"ctrl", "ch=odd shelf", "show", "config"}, 0},
    };
    for (const auto& command : commands) {
        const CliRun refused = run(kTopology, command.first);
        EXPECT_EQ(refused.out, kRefusal) << command.first[2];
        EXPECT_EQ(refused.err, "");
        EXPECT_EQ(refused.status, command.second) << command.first[2];
    }
    EXPECT_TRUE(writes().empty());
}

// When the read of the box holding the unsupported drive fails, the box has no cage: its drives are
// listed under the storage system, where the check finds the unsupported one, and the controller is
// refused as when every read succeeds.
TEST_F(FirmwareCheck, AnUnsupportedDriveOfABoxThatFailedItsReadStillRefusesTheController) {
    for (const char* failure : {"status=0x80000001", "reply=short length=4"}) {
        SCOPED_TRACE(failure);
        useTopology(kTopology);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        kdxtest::runSimTool(m_setup, std::string("fault bmic 0x65 1 ") + failure);
        expectRun(kTopology, {"ctrl", "ch=odd shelf", "pd", "all", "show"}, kRefusal);
    }
}

// Among all controllers only that one is left out: the host's own controller is still listed.
TEST_F(FirmwareCheck, OtherControllersAreStillShown) {
    const CliRun all = run(kTopology, {"ctrl", "all", "show"});
    EXPECT_EQ(all.out,
              kRefusal + "\n" + pad("KDX Weskil 60 in Slot 1", 35) + "  (" + pad("sn: KDXC40001", 18) + ")\n\n");
    EXPECT_EQ(all.status, 0);
}

// A controller whose firmware must be upgraded stays refused when a read of it fails, as a read
// the listing goes on without or as one that stops its reader: the failure must not let it be
// configured. A write to it sends nothing.
TEST_F(FirmwareCheck, AControllerWhoseFirmwareMustBeUpgradedStaysRefusedWhenItsReadFails) {
    for (const char* opcode : {"0x70", "0x72", "0xC1"})
        for (const char* failure : {"command=4", "status=0x8000000C", "reply=short length=4"}) {
            SCOPED_TRACE(std::string(opcode) + " " + failure);
            useTopology("variety.json");
            kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
            const std::string fault = std::string("fault bmic ") + opcode + " 1 controller=KDXC10004 " + failure;
            kdxtest::runSimTool(m_setup, fault);
            const CliRun all = run("variety.json", {"ctrl", "all", "show"});
            EXPECT_EQ(all.out.rfind(kdxtest::varietySlot4Refusal(), 0), 0u) << all.out;
            EXPECT_EQ(all.out.find("Tolvast", 1), all.out.rfind("Tolvast")) << all.out;
            EXPECT_EQ(all.status, 0);
            kdxtest::runSimTool(m_setup, fault);
            const CliRun write = run("variety.json", {"ctrl", "slot=4", "modify", "rebuildpriority=low"});
            EXPECT_EQ(write.out, kdxtest::varietySlot4Refusal());
            EXPECT_EQ(write.status, 1);
            EXPECT_TRUE(writes().empty());
        }
}

// The unsupported drive that no read reaches may be one the controller does not support: the
// check cannot be made, and the selection ends with the communication error instead of letting
// the controller be used.
TEST_F(FirmwareCheck, AControllerWhoseDrivesCannotBeReadIsNotLetThrough) {
    const std::string error =
        "\nError: An error occurred when communicating to the controller specified by\n"
        "       \"all\". Check hardware and connections.\n\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
        {{"ctrl", "all", "show"}, error},
        {{"ctrl", "all", "modify", "rebuildpriority=low"}, error},
    };
    for (const auto& command : commands) {
        useTopology(kTopology);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        // The drive of bay 3 is the controller's second.
        kdxtest::runSimTool(m_setup, "fault bmic 0x15 100 drive=1 command=4");
        expectRun(kTopology, command.first, command.second, 1);
    }
    EXPECT_TRUE(writes().empty());
    // A box whose read failed while its drives were identified is checked by those drives: the
    // variety topology's box of that model holds no unsupported drive and is listed.
    useTopology("variety.json");
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    kdxtest::runSimTool(m_setup, "fault bmic 0x65 1 command=4");
    const CliRun listed = run("variety.json", {"ctrl", "all", "show"});
    EXPECT_NE(listed.out.find("\nKDX Holvane SAS LFF Enclosure in sas shelf  (sn: KDXC10101"), std::string::npos)
        << listed.out;
    EXPECT_EQ(listed.out.find("Error"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.status, 0);
}

}  // namespace
