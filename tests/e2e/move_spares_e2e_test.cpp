// The spares of a move (modify drives= spares=) judged on the drives the array moves onto, on a
// topology of its own ("move-spares"): array A, a RAID 1 logical drive on the 146 GB SAS drives
// 1I:1:1-1I:1:2; unassigned the 204.8 GB SAS drive 1I:1:3, the 299.9 GB SAS drives 1I:1:4-1I:1:5
// and the 299.9 GB SATA drives 1I:1:6-1I:1:8. A spare that suits the drives the array has now but
// not those it moves onto is refused before the move is sent; one that suits the drives it moves
// onto is taken.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"

namespace move_spares_e2e_test {

using kdxtest::error;

std::string driveLine(const std::string& location, bool spare = false) {
    static const std::map<std::string, std::string> kKinds = {
        {"1I:1:1", "SAS, 146 GB"},    {"1I:1:2", "SAS, 146 GB"},   {"1I:1:3", "SAS, 204.8 GB"},
        {"1I:1:4", "SAS, 299.9 GB"},  {"1I:1:5", "SAS, 299.9 GB"}, {"1I:1:6", "SATA, 299.9 GB"},
        {"1I:1:7", "SATA, 299.9 GB"}, {"1I:1:8", "SATA, 299.9 GB"}};
    return "      physicaldrive " + location + " (port 1I:box 1:bay " + location.substr(5) + ", " +
           kKinds.at(location) + ", OK" + (spare ? ", spare" : "") + ")\n";
}

// "pd all show": array A's data drives, then its spares, then the drives of neither.
std::string listing(const std::vector<std::string>& data, const std::vector<std::string>& spares) {
    std::string text = "\nKDX Weskil 60 in Slot 4\n\n   array A\n\n";
    for (const std::string& drive : data) text += driveLine(drive);
    for (const std::string& drive : spares) text += driveLine(drive, true);
    text += "\n   unassigned\n\n";
    for (const char* drive : {"1I:1:1", "1I:1:2", "1I:1:3", "1I:1:4", "1I:1:5", "1I:1:6", "1I:1:7", "1I:1:8"}) {
        bool taken = false;
        for (const std::string& used : data) taken = taken || used == drive;
        for (const std::string& used : spares) taken = taken || used == drive;
        if (!taken) text += driveLine(drive);
    }
    return text + "\n";
}

const std::string kSeeded = listing({"1I:1:1", "1I:1:2"}, {});

struct MoveCase {
    const char* name;
    const char* drives;
    const char* spares;
    std::string output;
    int status;
    // Array A afterwards; a refused move leaves it as seeded.
    std::vector<std::string> data;
    std::vector<std::string> newSpares;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveSpares : public kdxtest::SimTopologyTest, public ::testing::WithParamInterface<MoveCase> {
protected:
    kdxtest::CliRun cli(const std::vector<std::string>& arguments) {
        useTestTopology("move-spares.json");
        return kdxtest::runCli(m_setup, arguments);
    }
    // The drives once the move has finished: each read carries it on, until the old drives are no
    // longer part of it.
    std::string settledDrives() {
        std::string drives = cli({"ctrl", "slot=4", "pd", "all", "show"}).out;
        for (int read = 0; read < 40 && drives.find("transient") != std::string::npos; ++read)
            drives = cli({"ctrl", "slot=4", "pd", "all", "show"}).out;
        return drives;
    }
};

TEST_P(MoveSpares, AreJudgedOnTheDrivesTheArrayMovesOnto) {
    const MoveCase& c = GetParam();
    ASSERT_EQ(cli({"ctrl", "slot=4", "pd", "all", "show"}).out, kSeeded);
    const kdxtest::CliRun result = cli({"ctrl", "slot=4", "array", "a", "modify", std::string("drives=") + c.drives,
                                        std::string("spares=") + c.spares});
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.status, c.status);
    if (c.status != 0) {
        EXPECT_TRUE(writes().empty());
    }
    EXPECT_EQ(settledDrives(), listing(c.data, c.newSpares));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MoveSpares,
    ::testing::Values(
        // Large enough for the 146 GB drives, too small for the 299.9 GB ones.
        MoveCase{"TooSmallForTheNewDrives",
                 "1i:1:4,1i:1:5",
                 "1i:1:3",
                 error("Drive 1I:1:3 can not be added to the array as a spare. Make sure that\n"
                       "       the size of each spare specified is greater than or equal to the\n"
                       "       smallest physical drive on the array."),
                 1,
                 {"1I:1:1", "1I:1:2"},
                 {}},
        // The SAS array moves onto SATA drives: a SAS spare is of another kind.
        MoveCase{"OfTheOldDrivesKind",
                 "1i:1:6,1i:1:7",
                 "1i:1:4",
                 error("Could not add drive 1I:1:4 due to drive mixing."),
                 1,
                 {"1I:1:1", "1I:1:2"},
                 {}},
        MoveCase{"OfTheNewDrivesKind", "1i:1:6,1i:1:7", "1i:1:8", "", 0, {"1I:1:6", "1I:1:7"}, {"1I:1:8"}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

}  // namespace move_spares_e2e_test
