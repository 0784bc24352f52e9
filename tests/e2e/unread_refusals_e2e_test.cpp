// Writes refused after a read of their own discovery failed: the reason they would give comes from
// what that read could not tell (a drive not found, presentation taken for off), so the command
// reports the failed read instead and writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"

namespace {

struct UnreadCase {
    std::string name;
    const char* topology;
    // The `kdxsim fault` arguments that make the command's discovery read fail.
    std::string fault;
    std::vector<std::string> words;
};

void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.name; }

class UnreadRefusal : public kdxtest::SimTopologyTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadRefusal, ReportsTheFailedReadAndWritesNothing) {
    const UnreadCase& c = GetParam();
    run(c.topology, {"ctrl", "all", "show"});
    kdxtest::runSimTool(m_setup, "fault " + c.fault);
    expectRun(c.topology, c.words, kdxtest::operationFailed(), 1);
    EXPECT_TRUE(writes().empty());
}

// The identify of 1I:1:6 (drive number 5, in the top byte of the detail) is refused: the drive is
// not found. The first box reply is refused: none of box 1's drives is found.
const std::string kIdentify = "bmic 0x15 1 detail=" + std::to_string(5u << 24) + " command=4";
const std::string kFirstBox = "bmic 0x65 1 command=4";

std::vector<UnreadCase> casesOnConfig(const char* fault, const std::string& settings) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
        {"Create", {"ctrl", "slot=4", "create", "type=ld", "drives=1i:1:6,1i:1:7", "raid=1", "size=10000"}},
        {"AddSpares", {"ctrl", "slot=4", "array", "b", "add", "spares=1i:1:6"}},
        {"AddDrives", {"ctrl", "slot=4", "array", "b", "add", "drives=1i:1:6"}},
        {"Move", {"ctrl", "slot=4", "array", "b", "modify", "drives=1i:1:6,1i:1:7,1i:1:8", "spares=1i:1:11"}},
    };
    std::vector<UnreadCase> cases;
    for (const auto& command : commands)
        cases.push_back(UnreadCase{command.first + fault, "config.json", settings, command.second});
    return cases;
}

std::vector<UnreadCase> allCases() {
    std::vector<UnreadCase> cases = casesOnConfig("WithItsIdentifyRefused", kIdentify);
    for (const UnreadCase& c : casesOnConfig("WithItsBoxRefused", kFirstBox)) cases.push_back(c);
    // Array B's spare 2I:2:3 (drive number 14) is not read, or its box 2 (box index 1) does not
    // answer: the array is not told to lack the spare, nor to have none.
    const std::vector<std::string> removeSpare = {"ctrl", "slot=4", "array", "b", "remove", "spares=2i:2:3"};
    cases.push_back(UnreadCase{"RemoveSparesWithItsIdentifyRefused", "config.json",
                               "bmic 0x15 1 detail=" + std::to_string(14u << 24) + " command=4", removeSpare});
    cases.push_back(
        UnreadCase{"RemoveSparesWithItsBoxRefused", "config.json", "bmic 0x65 1 detail=1 command=4", removeSpare});
    // No drive of the storage system answers its identify: presentation reads as on, but the host
    // mode cannot be told to need it.
    cases.push_back(UnreadCase{"HostModeWithTheBoxDrivesRefused",
                               "storage-system.json",
                               "bmic 0x15 100 command=4",
                               {"ctrl", "ch=lab array", "modify", "connectionname=hostB", "hostmode=Windows"}});
    // The storage system's parallel buses all fail their box read with a status: which drives sit
    // on them is not known, unassigned 1:5 among them.
    cases.push_back(UnreadCase{"AddDrivesWithTheBusesOfTheBoxFailed",
                               "storage-system.json",
                               "bmic 0x65 100 status=5",
                               {"ctrl", "csn=KDXS00500", "array", "A", "add", "drives=1:5", "forced"}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AfterAFailedRead, UnreadRefusal, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<UnreadCase>& info) { return info.param.name; });

}  // namespace
