// The auto-configuration command of the real program on the simulated "config" controller: its
// parameter checks and queries, which change nothing, and the controller configured as the next
// run shows it: the unassigned drives made into arrays, largest drives first and one size per
// array, and every array's free space filled with one logical drive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/config_listing.h"
#include "tests/e2e/config_write_fixture.h"

namespace {

using kdxtest::arrayBlock;
using kdxtest::configListing;
using kdxtest::driveLine;
using kdxtest::error;
using kdxtest::standardDrive;
using kdxtest::standardDrives;
using kdxtest::unassignedBlock;

class AutoConfig : public kdxtest::ConfigWriteTest {
protected:
    std::string shownConfig() { return config({"ctrl", "slot=4", "show", "config"}).out; }
};

std::vector<std::string> autoconfig(const std::vector<std::string>& parameters) {
    std::vector<std::string> arguments = {"ctrl", "slot=4", "autoconfig"};
    arguments.insert(arguments.end(), parameters.begin(), parameters.end());
    return arguments;
}

const std::string kFailedDrive = driveLine("2I:2:4", "299.9 GB", "Failed");

const std::vector<std::string> kArrayADrives = standardDrives({"1I:1:1", "1I:1:2"});
const std::vector<std::string> kArrayBDrives = standardDrives({"1I:1:3", "1I:1:4", "1I:1:5"}, "2I:2:3");
const std::vector<std::string> kNewArrayDrives =
    standardDrives({"1I:1:6", "1I:1:7", "1I:1:8", "1I:1:9", "1I:1:10", "1I:1:11", "1I:1:12"});

const std::string kSeededConfig = kdxtest::seededConfigListing();

const std::string kUsage = error("[autoraid=6|5|1+0|1|0|?]\n       [autospares=on|off]");

struct CheckCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string output;
    int status;
};

class AutoConfigChecks : public AutoConfig, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(AutoConfigChecks, PrintWhatTheyShouldAndLeaveTheControllerAsItWas) {
    const CheckCase& c = GetParam();
    const kdxtest::CliRun result = config(c.arguments);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(shownConfig(), kSeededConfig);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, AutoConfigChecks,
    ::testing::Values(
        CheckCase{"LevelNotARaidWord", autoconfig({"autoraid=7"}), kUsage, 1},
        CheckCase{"SparesNotOnOrOff", autoconfig({"autospares=yes"}), kUsage, 1},
        // Both words are checked, each reported.
        CheckCase{"BothWords", autoconfig({"autoraid=7", "autospares=yes"}), kUsage + kUsage, 1},
        CheckCase{"Leftover", autoconfig({"autoraid=5", "spares=1I:1:9"}),
                  "\nCommand Line Entered: \n   controller slot=4 autoconfig autoraid=5 spares=1i:1:9\n" +
                      error("\"spares\"  See help for usage."),
                  1},
        CheckCase{"ArrayTarget",
                  {"ctrl", "slot=4", "array", "a", "autoconfig"},
                  error("The specified target must be a controller."),
                  1},
        // Every check runs before the command stops: the words, the leftover and the target.
        CheckCase{"EveryCheckReports",
                  {"ctrl", "slot=4", "ld", "1", "autoconfig", "autospares=yes", "spares=1I:1:9"},
                  kUsage +
                      "\nCommand Line Entered: \n   controller slot=4 logicaldrive 1 autoconfig autospares=yes "
                      "spares=1i:1:9\n" +
                      error("\"spares\"  See help for usage.") + error("The specified target must be a controller."),
                  1}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The levels are those the largest group of unassigned drives of one size can take: the seven
// working drives of 585,871,964 blocks (the failed one forms nothing), RAID 6 the default for
// seven drives.
INSTANTIATE_TEST_SUITE_P(
    Queries, AutoConfigChecks,
    ::testing::Values(CheckCase{"Level", autoconfig({"autoraid=?"}),
                                "\nAvailable options are:\n   raid 0\n   raid 1\n   raid 1+0\n   raid 5\n"
                                "   raid 6 (pkw) (default value)\n\n",
                                0},
                      CheckCase{"Spares", autoconfig({"autospares=?"}), "Available options are:\n\ton|off\n\n", 0},
                      // A level query answers before the spares query is looked at.
                      CheckCase{"LevelBeforeSpares", autoconfig({"autoraid=?", "autospares=?"}),
                                "\nAvailable options are:\n   raid 0\n   raid 1\n   raid 1+0\n   raid 5\n"
                                "   raid 6 (pkw) (default value)\n\n",
                                0}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

struct ConfigureCase {
    const char* name;
    std::vector<std::string> parameters;
    // Whether the new array of seven drives shares array B's spare.
    bool spares;
};

class AutoConfigure : public AutoConfig, public ::testing::WithParamInterface<ConfigureCase> {};

// Largest drives first: the 600.1 GB drive becomes array C, the seven equal drives array D, the
// 146 GB drive array E; the failed drive stays unassigned. Then each array's free space becomes
// one logical drive numbered in the first gap, at RAID 5 where the array can take it, else at the
// array's default level: RAID 1 for array A's two drives, RAID 0 for a single drive. The sizes are
// the free blocks of the data drives (each drive keeps its last 16 blocks for the configuration):
// array A 372,922 MB over two mirrored drives, 182.1 GB (of 2^30 bytes); array B 409,969 MB over
// three drives, two of them data, 266.9 GB; 1,172,123,552 blocks, 558.9 GB; six of seven drives
// of 585,871,948 blocks, 1.6 TB (of 2^40 bytes); 286,749,472 blocks, 136.7 GB.
TEST_P(AutoConfigure, ConfiguresTheControllerAsTheNextRunShows) {
    const ConfigureCase& c = GetParam();
    ASSERT_EQ(shownConfig(), kSeededConfig);
    expectRun(kTopology, autoconfig(c.parameters), "");
    std::vector<std::string> newArray = kNewArrayDrives;
    if (c.spares) newArray.push_back(standardDrive("2I:2:3", ", spare"));
    EXPECT_EQ(
        shownConfig(),
        configListing(
            {arrayBlock("A", "0", {"1 (97.3 GB, RAID 1, OK)", "2 (182.1 GB, RAID 1, OK)"}, kArrayADrives),
             arrayBlock("B", "0", {"3 (266.9 GB, RAID 5, OK)", "6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"},
                        kArrayBDrives),
             arrayBlock("C", "0", {"4 (558.9 GB, RAID 0, OK)"}, {driveLine("2I:2:2", "600.1 GB")}),
             arrayBlock("D", "0", {"5 (1.6 TB, RAID 5, OK)"}, newArray),
             arrayBlock("E", "0", {"7 (136.7 GB, RAID 0, OK)"}, {driveLine("2I:2:1", "146 GB")}),
             unassignedBlock({kFailedDrive})}));
}

// Without parameters the controller's defaults: RAID 6, which no array of this model can take, so
// each array's default level; and spares.
INSTANTIATE_TEST_SUITE_P(Choices, AutoConfigure,
                         ::testing::Values(ConfigureCase{"Raid5WithoutSpares", {"autoraid=5", "autospares=off"}, false},
                                           ConfigureCase{"Raid5WithSpares", {"autoraid=5", "autospares=on"}, true},
                                           ConfigureCase{"SparesByDefault", {"autoraid=5"}, true},
                                           ConfigureCase{"Defaults", {}, true},
                                           // Seven drives form no parity groups: the default level.
                                           ConfigureCase{"Raid50", {"autoraid=50", "autospares=off"}, false}),
                         [](const ::testing::TestParamInfo<ConfigureCase>& info) {
                             return std::string(info.param.name);
                         });

// The controller refuses the first logical drive's record: the error, exit status 1, and the next
// run finds the controller as it was, the arrays made for the logical drives gone with the run.
TEST_F(AutoConfig, ARefusedWriteIsReportedAndNothingIsLeft) {
    ASSERT_EQ(shownConfig(), kSeededConfig);
    kdxtest::runSimTool(m_setup, "fault bmic 81 1 command=4");
    expectRun(kTopology, autoconfig({"autoraid=5", "autospares=off"}), kdxtest::operationFailed(), 1);
    EXPECT_EQ(shownConfig(), kSeededConfig);
}

// Autoconfig, with spares, plans an array for each group of unassigned drives and gives the array
// its spare before the array has a logical drive; the controller holds an array, and its spares,
// only in its logical drives' records. When a logical drive's record is refused, or a read after
// one that was made is answered short, the line below the error names the logical drives the
// controller took and nothing of the array the command had yet to make: on "config" the array of
// seven drives was to share array B's spare 2I:2:3, on "default" (slot 3) the array of its
// unassigned drives was to take 2I:2:4, and on a controller without arrays the one array of its
// twelve drives was to keep 1I:1:12 as its spare. The next run finds each spare where it was, and
// only the logical drives named.
TEST_F(AutoConfig, AStoppedRunNamesNoSpareOfAnArrayItHadYetToMake) {
    const std::vector<std::string> config4 = {"ctrl", "slot=4", "autoconfig", "autoraid=5"};
    const std::vector<std::string> default3 = {"ctrl", "slot=3", "autoconfig", "autoraid=5"};
    const std::vector<std::string> arrayA = {"1 (97.3 GB, RAID 1, OK)", "2 (182.1 GB, RAID 1, OK)"};
    const std::vector<std::string> seededB = {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"};
    std::vector<std::string> leftUnassigned = kNewArrayDrives;
    leftUnassigned.push_back(driveLine("2I:2:1", "146 GB"));
    std::vector<std::string> seededUnassigned = leftUnassigned;
    seededUnassigned.push_back(driveLine("2I:2:2", "600.1 GB"));
    leftUnassigned.push_back(kFailedDrive);
    seededUnassigned.push_back(kFailedDrive);
    const struct {
        const char* what;
        const char* topology;  // of sim/topologies, or of tests/e2e when `ownTopology`
        bool ownTopology;
        std::vector<std::string> command;
        const char* opcode;
        int passed;  // requests of the opcode before the faulted one; -1: those before the first write
        const char* fault;
        const char* completed;    // the line below the error; none when empty
        std::string configAfter;  // "show config" of the next run; the one before when empty
    } cases[] = {
        {"config: the first record refused", "config.json", false, config4, "0x51", 0, "command=4", "", ""},
        {"default: the first record refused", "default.json", false, default3, "0x51", 0, "command=4", "", ""},
        {"no arrays: the first record refused", "no-arrays.json", true, config4, "0x51", 0, "command=4", "", ""},
        {"config: the fourth record refused", "config.json", false, config4, "0x51", 3, "command=4",
         "logicaldrives 2, 3 and 4 were created.",
         configListing({arrayBlock("A", "0", arrayA, kArrayADrives),
                        arrayBlock("B", "0", {"3 (266.9 GB, RAID 5, OK)", seededB[0], seededB[1]}, kArrayBDrives),
                        arrayBlock("C", "0", {"4 (558.9 GB, RAID 0, OK)"}, {driveLine("2I:2:2", "600.1 GB")}),
                        unassignedBlock(leftUnassigned)})},
        {"config: the identify-array read after the first record short", "config.json", false, config4, "0x12", -1,
         "reply=short length=4", "logicaldrive 2 was created.",
         configListing({arrayBlock("A", "0", arrayA, kArrayADrives), arrayBlock("B", "409969", seededB, kArrayBDrives),
                        unassignedBlock(seededUnassigned)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.ownTopology)
            useTestTopology(c.topology);
        else
            useTopology(c.topology);
        const std::vector<std::string> showConfig = {c.command[0], c.command[1], "show", "config"};
        const std::string before = kdxtest::runCli(m_setup, showConfig).out;
        const int passed = c.passed >= 0 ? c.passed : readsBeforeFirstWrite(c.command, c.opcode);
        ASSERT_GE(passed, 0);
        faultAfter(c.opcode, passed, c.fault);
        const kdxtest::CliRun stopped = kdxtest::runCli(m_setup, c.command);
        EXPECT_EQ(stopped.out, *c.completed ? kdxtest::stoppedAfterLines(
                                                  std::string("       Completed before the failure: ") + c.completed)
                                            : kdxtest::operationFailed());
        EXPECT_EQ(stopped.status, 1);
        EXPECT_EQ(kdxtest::runCli(m_setup, showConfig).out, c.configAfter.empty() ? before : c.configAfter);
    }
}

// Once configured, with no usable unassigned drive and no free space left, the controller offers
// the operation no more: a second run says so and writes nothing.
TEST_F(AutoConfig, ASecondRunFindsNothingToConfigure) {
    expectRun(kTopology, autoconfig({"autoraid=5", "autospares=off"}), "");
    const std::string configured = shownConfig();
    const std::size_t written = writes().size();
    expectRun(kTopology, autoconfig({"autoraid=5", "autospares=off"}),
              error("This operation is not supported with the current configuration. Use the \n"
                    "       \"show\" command on devices to show additional details about the\n"
                    "       configuration."),
              1);
    EXPECT_EQ(writes().size(), written);
    EXPECT_EQ(shownConfig(), configured);
}

}  // namespace
