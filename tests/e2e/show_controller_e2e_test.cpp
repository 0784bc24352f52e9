// The controller listings of the real program against the simulated library: the summary lines
// of "ctrl all show" for a host controller and for a redundant pair in a storage system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"

namespace {

using kdxtest::pad;

// Each expected line, whole, in the order given; other lines may stand between them.
::testing::AssertionResult linesInOrder(const std::string& out, const std::vector<std::string>& lines) {
    // Everything before this offset is already matched, so a later expected line cannot be
    // satisfied by text printed earlier.
    std::string::size_type at = 0;
    for (const std::string& line : lines) {
        const std::string::size_type found = out.find(line, at);
        // A hit must start a line: it sits at offset 0, where there is no previous character to
        // read, or follows a newline. Only the first hit from the current offset is judged, so if
        // "   Slot: 3" first turned up inside a more deeply indented line, the check would fail
        // without looking further. The end of the line is checked only because callers put "\n" in
        // the expected text.
        if (found == std::string::npos || (found > 0 && out[found - 1] != '\n'))
            return ::testing::AssertionFailure() << "missing, or out of order: \"" << line << "\" in\n" << out;
        // Stepping over the whole match, newline included, means an expected line given twice must
        // be printed twice. A directly adjacent line still passes, since the character before it
        // is the newline just consumed.
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

// The empty subclass gives these tests their own suite name while keeping the fixture's run().
class ShowController : public kdxtest::SimTopologyTest {};

TEST_F(ShowController, AHostControllerIsSummarisedByItsNameAndSerialNumber) {
    const kdxtest::CliRun result = run("default.json", {"ctrl", "all", "show"});
    // The whole output is compared, so an extra controller or a stray blank line fails the test
    // too.
    EXPECT_EQ(result.out, "\n" + pad("KDX Weskil 60 in Slot 3", 35) + "  (" + pad("sn: KDXC00001", 18) + ")\n\n");
    EXPECT_EQ(result.status, 0);
}

// The exact comparison is what proves the omission: a line for the standby, KDXC00502, would make
// the strings differ.
TEST_F(ShowController, TheStandbyControllerOfARedundantPairIsLeftOutOfTheSummary) {
    const kdxtest::CliRun result = run("storage-system.json", {"ctrl", "all", "show"});
    // The serial number and port name are the active controller's, the chassis serial number
    // that of its box.
    EXPECT_EQ(result.out, "\n" + pad("KDX Voskar 50 Storage in lab array", 35) + "  (" + pad("sn: KDXC00501", 18) +
                              pad(", csn: KDXS00500", 22) + ", wwn: 502AB5D200000501)\n\n");
    EXPECT_EQ(result.status, 0);
}

TEST_F(ShowController, AHostControllerInDetailShowsItsTopologyValuesAndAnEmptyChassisSlot) {
    const kdxtest::CliRun result = run("default.json", {"ctrl", "slot=3", "show"});
    // 25 characters are the leading newline, the 23 of the title and its closing newline, so
    // nothing may precede the title.
    EXPECT_EQ(result.out.substr(0, 25), "\nKDX Weskil 60 in Slot 3\n");
    // The blank after "Chassis Slot:" is part of the expected text, and the newline right behind
    // it is what shows the value is empty.
    EXPECT_TRUE(linesInOrder(result.out, {
                                             "   Bus Interface: PCI\n",
                                             "   Slot: 3\n",
                                             "   Serial Number: KDXC00001\n",
                                             "   Cache Serial Number: KDXK00001\n",
                                             "   Controller Status: OK\n",
                                             "   Chassis Slot: \n",
                                             "   Firmware Version: 2.50\n",
                                             "   Surface Scan Delay: 3 secs\n",
                                             "   Accelerator Ratio: 25% Read / 75% Write\n",
                                             "   Total Cache Size: 256 MB\n",
                                         }));
    // linesInOrder tolerates unlisted lines, so headings that must not appear need their own
    // searches.
    EXPECT_EQ(result.out.find("Redundant Controller"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Battery Info"), std::string::npos) << result.out;
    EXPECT_EQ(result.status, 0);
}

TEST_F(ShowController, EachControllerOfARedundantPairNamesTheOtherAndBothBatteryGroups) {
    // The chassis serial number selects the box.
    const kdxtest::CliRun result = run("storage-system.json", {"ctrl", "csn=KDXS00500", "show"});
    const std::string name = "KDX Voskar 50 Storage in lab array\n";
    // The active controller sits in chassis slot 1, the standby one in slot 2.
    EXPECT_TRUE(linesInOrder(result.out, {
                                             name,
                                             "   Serial Number: KDXC00501\n",
                                             "   Chassis Serial Number: KDXS00500\n",
                                             "   Chassis Name: lab array\n",
                                             "   Redundancy State: Active\n",
                                             "   Chassis Slot: 1\n",
                                             "   Redundant Controller: \n",
                                             "         Chassis Slot: 2, sn: KDXC00502, wwn: 502AB5D200000502\n",
                                             "   Firmware Version: 2.10\n",
                                             "   Chassis Slot 1 Battery Info\n",
                                             "   Chassis Slot 2 Battery Info\n",
                                         }));
    EXPECT_EQ(result.status, 0);
}

}  // namespace
