// Reads that end with an outcome the storage module has a name for: a field of the command or of
// its parameter list refused, or a transfer that came out longer or shorter than its buffer. The
// read is a failed read of what it would have read, not a controller lost: the controller stays
// selected, its other reads still go out, and every device it reported is listed; only what that
// read gives is missing. A discovery that ends so still fails the listing, since the devices it
// would have found are not known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/config_listing.h"
#include "tests/e2e/named_outcome_faults.h"
#include "tests/e2e/sim_fixture.h"
#include "tests/support/request_log.h"

namespace {

const char kControllers[] = "config.json";

// Enough for every read of the opcode in the runs of one test.
const char kEveryRead[] = " 200 ";

// The lines of "ctrl slot=4 show" and the read of the controller that gives each: the identity
// (0x11) and the serial numbers (0x66), the settings (0x64), the surface scan (0x70) and the cache
// (0xC1). "" marks a line printed whatever was read.
struct ShownLine {
    const char* read;
    const char* text;
};

const ShownLine kControllerLines[] = {
    {"0x11", "KDX Weskil 60 in Slot 4"},
    {"0x11", "   Bus Interface: PCI"},
    {"0x11", "   Slot: 4"},
    {"0x66", "   Serial Number: KDXC30001"},
    {"0x66", "   Cache Serial Number: KDXK30001"},
    {"0x11", "   RAID 6 (PKW) Status: Disabled"},
    {"", "   Controller Status: OK"},
    {"", "   Chassis Slot: "},
    {"0x11", "   Hardware Revision: Rev Unknown"},
    {"0x11", "   Firmware Version: 3.10"},
    {"0x64", "   Rebuild Priority: Medium"},
    {"0x64", "   Expand Priority: Medium"},
    {"0x70", "   Surface Scan Priority: Idle"},
    {"0x70", "   Surface Scan Schedule: SU:0-0,M:0-0,T:0-0,W:0-0,TH:0-0,F:0-0,SA:0-0"},
    {"0x70", "   Surface Scan Delay: 3 secs"},
    {"0x64", "   Post Prompt Timeout: 15 secs"},
    {"0xC1", "   Cache Board Present: True"},
    {"0xC1", "   Cache Status: OK"},
    {"0xC1", "   Accelerator Ratio: 25% Read / 75% Write"},
    {"0x64", "   Drive Write Cache: Disabled"},
    {"0xC1", "   Total Cache Size: 512 MB"},
    {"0xC1", "   Battery Pack Count: 1"},
    {"0xC1", "   Battery Status: OK"},
    {"0x11", "   SATA NCQ Supported: False"},
};

// The controller as shown when the read named did not come.
std::string controllerWithout(const std::string& read) {
    std::string text = "\n";
    for (const ShownLine& line : kControllerLines)
        if (line.read != read) text += std::string(line.text) + "\n";
    return text + "\n";
}

// The controller as shown with every read answered.
std::string wholeController() { return controllerWithout("every read answered"); }

// The reads of the controller that can end so on their own: the ones its discovery does not
// make first. 0x72 gives nothing this controller shows.
const char* const kControllerReads[] = {"0x66", "0xC1", "0x70", "0x72"};

const char kUnreadController[] =
    "\nError: An error occurred when communicating to the controller specified by\n"
    "       \"all\". Check hardware and connections.\n\n";

class NamedOutcome : public kdxtest::SimTopologyTest, public ::testing::WithParamInterface<const char*> {
protected:
    // A fresh state of the topology with every read of the opcode ending with the outcome.
    void faultEveryRead(const char* topology, const std::string& opcode) {
        useTopology(topology);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        kdxtest::runSimTool(m_setup, "fault bmic " + opcode + kEveryRead + GetParam());
    }
    // How many BMIC reads of the opcode ("0xC1") a console given the input sends on a fresh state
    // of the controllers of its own.
    int consoleReads(const std::string& opcode, const std::string& input) {
        kdxtest::CliSetup probe = m_setup;
        probe.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + kControllers;
        probe.stateFile = m_directory + "/console-probe.db";
        kdxtest::runSimTool(probe, "load " + probe.topology);
        kdxtest::runCli(probe, {}, input);
        return static_cast<int>(readRequestLog(probe.stateFile, "call = 'bmic' AND opcode = " +
                                                                    std::to_string(std::stoi(opcode, nullptr, 16)))
                                    .size());
    }
};

// Each read of the controller's visit ending with the outcome: the listing names every array and
// drive and ends with exit 0, and the controller is shown with all but what that read gives. A
// controller without its serial number gets the bare name line.
TEST_P(NamedOutcome, EachReadOfTheControllerEndingSoLeavesOutOnlyWhatItGives) {
    for (const char* read : kControllerReads) {
        SCOPED_TRACE(read);
        faultEveryRead(kControllers, read);
        const std::string heading = std::string(read) == "0x66" ? kdxtest::pad("KDX Weskil 60 in Slot 4", 35)
                                                                : std::string(kdxtest::kConfigHeading);
        const kdxtest::CliRun listed = run(kControllers, {"ctrl", "slot=4", "show", "config"});
        EXPECT_EQ(listed.out, kdxtest::seededConfigListing(heading));
        EXPECT_EQ(listed.status, 0);
        const kdxtest::CliRun shown = run(kControllers, {"ctrl", "slot=4", "show"});
        EXPECT_EQ(shown.out, controllerWithout(read));
        EXPECT_EQ(shown.status, 0);
    }
}

// In the console each line reads the controller again. A line whose read ends with the outcome
// shows the controller without what that read gives, not what the line before read; the serial
// numbers are the controller's identity, by which the next line finds it, and stay. The settings
// read (0x64) is the discovery's on a command line but the controller's own on a later line.
TEST_P(NamedOutcome, AConsoleLineShowsNoValueOfAReadThatFailedOnThatLine) {
    const std::string line = "ctrl slot=4 show\n";
    const struct {
        const char* read;
        std::string shown;  // by the second line
    } cases[] = {{"0xC1", controllerWithout("0xC1")},
                 {"0x70", controllerWithout("0x70")},
                 {"0x64", controllerWithout("0x64")},
                 {"0x66", wholeController()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        const int firstLine = consoleReads(c.read, line + "exit\n");
        ASSERT_GT(firstLine, 0);
        useTopology(kControllers);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        faultAfter(c.read, firstLine, GetParam());
        const kdxtest::CliRun session = kdxtest::runCli(m_setup, {}, line + line + "exit\n");
        EXPECT_EQ(session.out,
                  std::string(kdxtest::kConsoleBanner) + "=> " + wholeController() + "=> " + c.shown + "=> ");
        EXPECT_EQ(session.status, 0);
    }
}

// A change of the cache, which needs what was not read, is refused (the ratio is not offered
// without it) and sends nothing.
TEST_P(NamedOutcome, ACacheChangeAfterACacheReadEndingSoWritesNothing) {
    faultEveryRead(kControllers, "0xC1");
    const std::size_t before = writes().size();
    const kdxtest::CliRun changed = run(kControllers, {"ctrl", "slot=4", "modify", "cacheratio=50/50"});
    EXPECT_EQ(changed.out.rfind("\nError: ", 0), 0u) << changed.out;
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(writes().size(), before);
}

// A storage system's cache read ending so: its box name, by which it is selected, and its
// other settings are still read; its logical drive's accelerator, which that read would tell,
// is not shown at all.
TEST_P(NamedOutcome, AStorageSystemWhoseCacheReadEndsSoIsStillFoundByItsBoxName) {
    faultEveryRead("storage-system.json", "0xC1");
    const kdxtest::CliRun shown = run("storage-system.json", {"ctrl", "ch=lab array", "ld", "1", "show"});
    EXPECT_EQ(shown.out.rfind("\nKDX Voskar 50 Storage in lab array\n\n   array A\n\n      Logical Drive: 1\n", 0), 0u)
        << shown.out;
    EXPECT_EQ(shown.out.find("Array Accelerator"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("         Preferred Controller Chassis Slot: 1\n"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.status, 0);
}

// Every redundancy read (0x82) of a box with an active and a standby controller ending with the
// outcome: which of the two the box is reached by is not known, so the standby is not listed as
// though it were active; the box's controllers cannot be read.
TEST_P(NamedOutcome, AStandbyWhoseRoleWasNotReadIsNotListedAsActive) {
    for (const char* topology : {"storage-system.json", "two-paths.json"}) {
        SCOPED_TRACE(topology);
        faultEveryRead(topology, "0x82");
        const kdxtest::CliRun shown = run(topology, {"ctrl", "all", "show"});
        EXPECT_EQ(shown.out, kUnreadController);
        EXPECT_EQ(shown.status, 1);
    }
}

// A logical drive's status (0x12) ends with the outcome while the arrays are discovered: the
// arrays are not known, so the listing is not given as though the controller had none.
TEST_P(NamedOutcome, ADiscoveryReadEndingSoStillFailsTheListing) {
    faultEveryRead(kControllers, "0x12");
    const kdxtest::CliRun shown = run(kControllers, {"ctrl", "all", "show", "config"});
    EXPECT_EQ(shown.out, kUnreadController);
    EXPECT_EQ(shown.status, 1);
}

INSTANTIATE_TEST_SUITE_P(EachOutcome, NamedOutcome, ::testing::ValuesIn(kdxtest::kNamedOutcomes),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::to_string(info.index); });

}  // namespace
