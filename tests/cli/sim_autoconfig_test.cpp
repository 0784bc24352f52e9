// The auto-configuration executor on the simulated "config" controller: its parameter checks and
// queries, which change nothing, and the controller configured as a fresh discovery and its
// listing show it: the unassigned drives made into arrays, largest drives first and one size per
// array, and every array's free space filled with one logical drive.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/clierror.h"
#include "cli/clihelpers.h"
#include "cli/storcli.h"
#include "tests/cli/sim_discovered_tree.h"
#include "tests/cli/standardstreams.h"
#include "tests/e2e/config_listing.h"

// No command word calls the executor: the test sets what a parsed line would have given it.
class StorageCLITestAccess {
public:
    static void autoConfigure(StorageCLI& shell, const std::string& commandLine, const std::vector<DevicePtr>& targets,
                              const CParamList& params) {
        shell.m_commandLine = commandLine;
        shell.m_targets = targets;
        shell.m_params = params;
        shell.ExecuteAutoConfigCommand();
    }
};

namespace {

using kdxtest::arrayBlock;
using kdxtest::configListing;
using kdxtest::driveLine;
using kdxtest::standardDrive;
using kdxtest::unassignedBlock;

// A one-line error as the shell prints it, already wrapped.
std::string error(const std::string& wrapped) { return "\nError: " + wrapped + "\n\n"; }

const char kController[] = "AC:KDXC30001";
const char kCommandLine[] = "controller slot=4";

// What the executor printed, and the error code it left.
typedef std::pair<std::string, int> Outcome;

class SimAutoConfig : public SimDiscoveredTree {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("config.json"));
        discover();
    }
    TargetFilter::DeviceModel model() {
        TargetFilter::DeviceModel result = TargetFilter::processModel();
        result.root = [this](bool) { return root; };
        return result;
    }
    // Runs the executor on the targets (unique ids) with the parameters, then discovers afresh.
    Outcome autoConfigure(const std::vector<std::string>& targets, const CParamList& params,
                          const std::string& commandLine = kCommandLine) {
        std::vector<DevicePtr> devices;
        for (const std::string& id : targets) devices.push_back(find(id));
        Outcome outcome;
        {
            kdxtest::StandardStreams streams;
            StorageCLI shell(&std::cout, model());
            StorageCLITestAccess::autoConfigure(shell, commandLine, devices, params);
            outcome = Outcome(streams.output(), CError::errorCode());
        }
        discover();
        return outcome;
    }
    Outcome autoConfigure(const CParamList& params) { return autoConfigure({kController}, params); }
    std::string shownConfig() {
        kdxtest::StandardStreams streams;
        StorageCLI shell(&std::cout, model());
        shell.ExecuteCommandLine(CLI_HELPERS::ReplaceSynonyms("ctrl slot=4 show config"));
        return streams.output();
    }
    // The requests that carried data to the controller.
    std::size_t writes() { return requestLog("call = 'bmic' AND direction = 2").size(); }
};

const std::string kFailedDrive = driveLine("2I:2:4", "299.9 GB", "Failed");

std::vector<std::string> standardDrives(const std::vector<std::string>& ids, const std::string& spare = "") {
    std::vector<std::string> lines;
    for (const std::string& id : ids) lines.push_back(standardDrive(id));
    if (!spare.empty()) lines.push_back(standardDrive(spare, ", spare"));
    return lines;
}

const std::vector<std::string> kArrayADrives = standardDrives({"1I:1:1", "1I:1:2"});
const std::vector<std::string> kArrayBDrives = standardDrives({"1I:1:3", "1I:1:4", "1I:1:5"}, "2I:2:3");
const std::vector<std::string> kNewArrayDrives =
    standardDrives({"1I:1:6", "1I:1:7", "1I:1:8", "1I:1:9", "1I:1:10", "1I:1:11", "1I:1:12"});

const std::string kSeededConfig =
    configListing({arrayBlock("A", "372922", {"1 (97.3 GB, RAID 1, OK)"}, kArrayADrives),
                   arrayBlock("B", "409969", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"}, kArrayBDrives),
                   unassignedBlock({kNewArrayDrives[0], kNewArrayDrives[1], kNewArrayDrives[2], kNewArrayDrives[3],
                                    kNewArrayDrives[4], kNewArrayDrives[5], kNewArrayDrives[6],
                                    driveLine("2I:2:1", "146 GB"), driveLine("2I:2:2", "600.1 GB"), kFailedDrive})});

const std::string kUsage = error("[autoraid=6|5|1+0|1|0|?]\n       [autospares=on|off]");

struct CheckCase {
    const char* name;
    std::vector<std::string> targets;
    CParamList params;
    std::string commandLine;
    std::string output;
    int status;
};

class SimAutoConfigChecks : public SimAutoConfig, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SimAutoConfigChecks, PrintWhatTheyShouldAndLeaveTheControllerAsItWas) {
    const CheckCase& c = GetParam();
    EXPECT_EQ(autoConfigure(c.targets, c.params, c.commandLine), Outcome(c.output, c.status));
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(shownConfig(), kSeededConfig);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SimAutoConfigChecks,
    ::testing::Values(
        CheckCase{"LevelNotARaidWord", {kController}, {{"autoraid", "7"}}, kCommandLine, kUsage, 1},
        CheckCase{"SparesNotOnOrOff", {kController}, {{"autospares", "yes"}}, kCommandLine, kUsage, 1},
        // Both words are checked, each reported.
        CheckCase{"BothWords",
                  {kController},
                  {{"autoraid", "7"}, {"autospares", "yes"}},
                  kCommandLine,
                  kUsage + kUsage,
                  1},
        CheckCase{"Leftover",
                  {kController},
                  {{"autoraid", "5"}, {"spares", "1i:1:9"}},
                  "controller slot=4 autoraid=5 spares=1i:1:9",
                  "\nCommand Line Entered: \n   controller slot=4 autoraid=5 spares=1i:1:9\n" +
                      error("\"spares\"  See help for usage."),
                  1},
        CheckCase{"ArrayTarget",
                  {"AC:KDXC30001,A:0"},
                  {},
                  "controller slot=4 array a",
                  error("The specified target must be a controller."),
                  1},
        CheckCase{"NoTarget", {}, {}, kCommandLine, error("The specified target must be a controller."), 1},
        // Every check runs before the executor stops: the words, the leftover and the target.
        CheckCase{"EveryCheckReports",
                  {"AC:KDXC30001,LD:0"},
                  {{"autospares", "yes"}, {"spares", "1i:1:9"}},
                  "controller slot=4 logicaldrive 1 autospares=yes spares=1i:1:9",
                  kUsage +
                      "\nCommand Line Entered: \n   controller slot=4 logicaldrive 1 autospares=yes "
                      "spares=1i:1:9\n" +
                      error("\"spares\"  See help for usage.") + error("The specified target must be a controller."),
                  1}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The levels are those the largest group of unassigned drives of one size can take: the seven
// working drives of 585,871,964 blocks (the failed one forms nothing), RAID 6 the default for
// seven drives.
const std::string kLevels =
    "\nAvailable options are:\n   raid 0\n   raid 1\n   raid 1+0\n   raid 5\n   raid 6 (pkw) (default value)\n\n";

INSTANTIATE_TEST_SUITE_P(
    Queries, SimAutoConfigChecks,
    ::testing::Values(CheckCase{"Level", {kController}, {{"autoraid", "?"}}, kCommandLine, kLevels, 0},
                      CheckCase{"Spares",
                                {kController},
                                {{"autospares", "?"}},
                                kCommandLine,
                                "Available options are:\n\ton|off\n\n",
                                0},
                      // A level query answers before the spares query is looked at.
                      CheckCase{"LevelBeforeSpares",
                                {kController},
                                {{"autoraid", "?"}, {"autospares", "?"}},
                                kCommandLine,
                                kLevels,
                                0}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

struct ConfigureCase {
    const char* name;
    CParamList params;
    // Whether the new array of seven drives shares array B's spare.
    bool spares;
};

class SimAutoConfigure : public SimAutoConfig, public ::testing::WithParamInterface<ConfigureCase> {};

// Largest drives first: the 600.1 GB drive becomes array C, the seven equal drives array D, the
// 146 GB drive array E; the failed drive stays unassigned. Then each array's free space becomes
// one logical drive numbered in the first gap, at RAID 5 where the array can take it, else at the
// array's default level: RAID 1 for array A's two drives, RAID 0 for a single drive. The sizes are
// the free blocks of the data drives (each drive keeps its last 16 blocks for the configuration):
// array A 372,922 MB over two mirrored drives, 182.1 GB (of 2^30 bytes); array B 409,969 MB over
// three drives, two of them data, 266.9 GB; 1,172,123,552 blocks, 558.9 GB; six of seven drives
// of 585,871,948 blocks, 1.6 TB (of 2^40 bytes); 286,749,472 blocks, 136.7 GB.
TEST_P(SimAutoConfigure, ConfiguresTheControllerAsAFreshDiscoveryShows) {
    const ConfigureCase& c = GetParam();
    ASSERT_EQ(shownConfig(), kSeededConfig);
    EXPECT_EQ(autoConfigure(c.params), Outcome("", 0));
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
INSTANTIATE_TEST_SUITE_P(
    Choices, SimAutoConfigure,
    ::testing::Values(ConfigureCase{"Raid5WithoutSpares", {{"autoraid", "5"}, {"autospares", "off"}}, false},
                      ConfigureCase{"Raid5WithSpares", {{"autoraid", "5"}, {"autospares", "on"}}, true},
                      ConfigureCase{"SparesByDefault", {{"autoraid", "5"}}, true},
                      ConfigureCase{"Defaults", {}, true},
                      // Seven drives form no parity groups: the default level.
                      ConfigureCase{"Raid50", {{"autoraid", "50"}, {"autospares", "off"}}, false}),
    [](const ::testing::TestParamInfo<ConfigureCase>& info) { return std::string(info.param.name); });

const CParamList kRaid5WithoutSpares = {{"autoraid", "5"}, {"autospares", "off"}};

// The controller refuses the first logical drive's record: the error, status 1, and a fresh
// discovery finds the controller as it was, the arrays made for the logical drives gone too.
TEST_F(SimAutoConfig, ARefusedWriteIsReportedAndNothingIsLeft) {
    ASSERT_EQ(shownConfig(), kSeededConfig);
    ASSERT_EQ(simulatorTool("fault bmic 81 1 command=4"), 0);
    const std::string failed = error(
        "This command did not complete properly. Please check your configuration \n"
        "       for possible hardware or configuration problems. Use the \"show\" command \n"
        "       on devices to show additional details about the configuration.");
    EXPECT_EQ(autoConfigure(kRaid5WithoutSpares), Outcome(failed, 1));
    EXPECT_EQ(shownConfig(), kSeededConfig);
}

// Once configured, with no usable unassigned drive and no free space left, the controller offers
// the operation no more: a second call says so and writes nothing.
TEST_F(SimAutoConfig, ASecondCallFindsNothingToConfigure) {
    ASSERT_EQ(autoConfigure(kRaid5WithoutSpares), Outcome("", 0));
    const std::string configured = shownConfig();
    ASSERT_NE(configured, kSeededConfig);
    const std::size_t written = writes();
    ASSERT_GT(written, 0u);
    const std::string notOffered =
        error("This operation is not supported with the current configuration. Use the \n"
              "       \"show\" command on devices to show additional details about the\n"
              "       configuration.");
    EXPECT_EQ(autoConfigure(kRaid5WithoutSpares), Outcome(notOffered, 1));
    EXPECT_EQ(writes(), written);
    EXPECT_EQ(shownConfig(), configured);
}

}  // namespace
