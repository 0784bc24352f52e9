// The automatic configuration's executor, which no command word reaches, on the simulated "config"
// controller: its parameter checks and queries, which change nothing; the controller configured as
// a fresh discovery and its listing show it (the unassigned drives made into arrays, largest
// drives first and one size per array, and every array's free space filled with one logical
// drive); and what it does, and says it did, when the controller refuses a write or a read fails.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/commands/storcli.h"
#include "cli/words/clihelpers.h"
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

// A one-line error as the shell prints it, already wrapped.
std::string error(const std::string& wrapped) { return "\nError: " + wrapped + "\n\n"; }

const std::string kOperationFailed = error(
    "This command did not complete properly. Please check your configuration \n"
    "       for possible hardware or configuration problems. Use the \"show\" command \n"
    "       on devices to show additional details about the configuration.");

// The refusal with the lines below it, wrapped as printed, that say what was done before it.
std::string stoppedAfter(const std::string& completed) {
    return kOperationFailed.substr(0, kOperationFailed.size() - 1) +
           "       Completed before the failure: " + completed + "\n\n";
}

const char kConfigController[] = "AC:KDXC30001";
const char kConfigLine[] = "controller slot=4";
const CParamList kRaid5WithoutSpares = {{"autoraid", "5"}, {"autospares", "off"}};

// What the executor printed, and the error code it left.
typedef std::pair<std::string, int> Outcome;

class SimAutoConfig : public SimDiscoveredTree {
protected:
    void SetUp() override { load("config.json"); }
    // A fresh state of the shipped topology, discovered.
    void load(const char* topology) {
        if (m_topology.empty()) {
            useTopologyFile(shippedTopology(topology));
        } else {
            ASSERT_EQ(simulatorTool("load '" + shippedTopology(topology) + "'"), 0);
        }
        m_topology = topology;
        discover();
    }
    TargetFilter::DeviceModel model() {
        TargetFilter::DeviceModel result = TargetFilter::processModel();
        result.root = [this](bool) { return root; };
        return result;
    }
    // Runs the executor on the targets (unique ids) with the parameters, then discovers afresh.
    Outcome autoConfigure(const std::vector<std::string>& targets, const CParamList& params,
                          const std::string& commandLine) {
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
    Outcome autoConfigure(const CParamList& params) { return autoConfigure({kConfigController}, params, kConfigLine); }
    // What a command line that only reads prints. It reads the tree as such a line does, offering
    // no write, so the tree is discovered afresh after it.
    std::string shown(const std::string& line) {
        std::string output;
        {
            kdxtest::StandardStreams streams;
            StorageCLI shell(&std::cout, model());
            shell.ExecuteCommandLine(CLI_HELPERS::ReplaceSynonyms(line));
            output = streams.output();
        }
        discover();
        return output;
    }
    std::string shownConfig() { return shown("ctrl slot=4 show config"); }
    // The requests that carried data to a controller, and what each wrote.
    std::vector<LoggedRequest> writes() { return requestLog("call = 'bmic' AND direction = 2"); }
    // Where a write stands in a run: the `nth` write, of the opcode, or of any opcode for -1.
    struct WriteAt {
        int64_t opcode;
        int nth;
    };
    // How many reads of the opcode (with the detail, when one is given) the executor sends before
    // that write, found on a state of the topology that is then loaded afresh; -1 without it.
    int readsBefore(const CParamList& params, int64_t opcode, int64_t detail, WriteAt write) {
        const std::size_t before = requestLog().size();
        if (autoConfigure(params).second != 0) return -1;
        const std::vector<LoggedRequest> sent = requestLog();
        int reads = 0;
        int writes = 0;
        for (std::size_t at = before; at < sent.size() && writes < write.nth; ++at) {
            if (sent[at].call != "bmic") continue;
            if (sent[at].direction == 2 && (write.opcode < 0 || sent[at].opcode == write.opcode) &&
                ++writes == write.nth)
                break;
            if (sent[at].opcode == opcode && (detail < 0 || sent[at].detail == detail)) ++reads;
        }
        const std::string topology = m_topology;
        load(topology.c_str());
        return writes == write.nth ? reads : -1;
    }
    // The next `passed` requests that match ("0x65 detail=1": the opcode, then what else they must
    // carry) pass unchanged, then the next `count` take the fault.
    void faultAfter(const std::string& match, int passed, int count, const std::string& fault) {
        const std::string opcode = match.substr(0, match.find(' '));
        const std::string carried = match.size() > opcode.size() ? match.substr(opcode.size()) : "";
        if (passed > 0) {
            ASSERT_EQ(simulatorTool("fault bmic " + opcode + " " + std::to_string(passed) + carried +
                                    " reply=short length=0xFFFFFFFF"),
                      0);
        }
        ASSERT_EQ(simulatorTool("fault bmic " + opcode + " " + std::to_string(count) + carried + " " + fault), 0);
    }

private:
    std::string m_topology;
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
const std::vector<std::string> kSeededB = {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"};
const std::vector<std::string> kFilledA = {"1 (97.3 GB, RAID 1, OK)", "2 (182.1 GB, RAID 1, OK)"};

std::vector<std::string> seededUnassigned() {
    std::vector<std::string> drives = kNewArrayDrives;
    drives.insert(drives.end(), {driveLine("2I:2:1", "146 GB"), driveLine("2I:2:2", "600.1 GB"), kFailedDrive});
    return drives;
}

const std::string kSeededConfig =
    configListing({arrayBlock("A", "372922", {"1 (97.3 GB, RAID 1, OK)"}, kArrayADrives),
                   arrayBlock("B", "409969", kSeededB, kArrayBDrives), kdxtest::unassignedBlock(seededUnassigned())});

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
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(shownConfig(), kSeededConfig);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SimAutoConfigChecks,
    ::testing::Values(
        CheckCase{"LevelNotARaidWord", {kConfigController}, {{"autoraid", "7"}}, kConfigLine, kUsage, 1},
        CheckCase{"SparesNotOnOrOff", {kConfigController}, {{"autospares", "yes"}}, kConfigLine, kUsage, 1},
        // Both words are checked, each reported.
        CheckCase{"BothWords",
                  {kConfigController},
                  {{"autoraid", "7"}, {"autospares", "yes"}},
                  kConfigLine,
                  kUsage + kUsage,
                  1},
        CheckCase{"Leftover",
                  {kConfigController},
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
    ::testing::Values(CheckCase{"Level", {kConfigController}, {{"autoraid", "?"}}, kConfigLine, kLevels, 0},
                      CheckCase{"Spares",
                                {kConfigController},
                                {{"autospares", "?"}},
                                kConfigLine,
                                "Available options are:\n\ton|off\n\n",
                                0},
                      // A level query answers before the spares query is looked at.
                      CheckCase{"LevelBeforeSpares",
                                {kConfigController},
                                {{"autoraid", "?"}, {"autospares", "?"}},
                                kConfigLine,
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
        configListing({arrayBlock("A", "0", kFilledA, kArrayADrives),
                       arrayBlock("B", "0", {"3 (266.9 GB, RAID 5, OK)", kSeededB[0], kSeededB[1]}, kArrayBDrives),
                       arrayBlock("C", "0", {"4 (558.9 GB, RAID 0, OK)"}, {driveLine("2I:2:2", "600.1 GB")}),
                       arrayBlock("D", "0", {"5 (1.6 TB, RAID 5, OK)"}, newArray),
                       arrayBlock("E", "0", {"7 (136.7 GB, RAID 0, OK)"}, {driveLine("2I:2:1", "146 GB")}),
                       kdxtest::unassignedBlock({kFailedDrive})}));
}

// Without parameters the controller's defaults: RAID 6, which no array of this model can take, so
// each array's default level; and spares.
INSTANTIATE_TEST_SUITE_P(
    Choices, SimAutoConfigure,
    ::testing::Values(ConfigureCase{"Raid5WithoutSpares", kRaid5WithoutSpares, false},
                      ConfigureCase{"Raid5WithSpares", {{"autoraid", "5"}, {"autospares", "on"}}, true},
                      ConfigureCase{"SparesByDefault", {{"autoraid", "5"}}, true}, ConfigureCase{"Defaults", {}, true},
                      // Seven drives form no parity groups: the default level.
                      ConfigureCase{"Raid50", {{"autoraid", "50"}, {"autospares", "off"}}, false}),
    [](const ::testing::TestParamInfo<ConfigureCase>& info) { return std::string(info.param.name); });

// Once configured, with no usable unassigned drive and no free space left, the controller offers
// the operation no more: a second call says so and writes nothing.
TEST_F(SimAutoConfig, ASecondCallFindsNothingToConfigure) {
    ASSERT_EQ(autoConfigure(kRaid5WithoutSpares), Outcome("", 0));
    const std::string configured = shownConfig();
    ASSERT_NE(configured, kSeededConfig);
    const std::size_t written = writes().size();
    ASSERT_GT(written, 0u);
    const std::string notOffered = error(
        "This operation is not supported with the current configuration. Use the \n"
        "       \"show\" command on devices to show additional details about the\n"
        "       configuration.");
    EXPECT_EQ(autoConfigure(kRaid5WithoutSpares), Outcome(notOffered, 1));
    EXPECT_EQ(writes().size(), written);
    EXPECT_EQ(shownConfig(), configured);
}

// With spares, an array is planned for each group of unassigned drives and given its spare before
// it has a logical drive; the controller holds an array, and its spares, only in its logical
// drives' records. When a logical drive's record (0x51) is refused, the line below the error names
// the logical drives the controller took and nothing of the array the executor had yet to make:
// on "config" the array of seven drives was to share array B's spare 2I:2:3, on "default" (slot 3)
// the array of its unassigned drives was to take 2I:2:4. A fresh discovery finds each spare where
// it was, and only the logical drives named.
TEST_F(SimAutoConfig, ARefusedRecordNamesOnlyTheLogicalDrivesTheControllerTook) {
    std::vector<std::string> leftUnassigned = kNewArrayDrives;
    leftUnassigned.insert(leftUnassigned.end(), {driveLine("2I:2:1", "146 GB"), kFailedDrive});
    const struct {
        const char* what;
        const char* topology;
        const char* controller;
        const char* line;
        int passed;  // records written before the refused one
        std::string completed;
        std::string configAfter;  // the listing afterwards; the one before when empty
    } cases[] = {
        {"config: the first record refused", "config.json", kConfigController, kConfigLine, 0, "", ""},
        {"default: the first record refused", "default.json", "AC:KDXC00001", "controller slot=3", 0, "", ""},
        {"config: the fourth record refused", "config.json", kConfigController, kConfigLine, 3,
         "logicaldrives 2, 3 and 4 were created.",
         configListing({arrayBlock("A", "0", kFilledA, kArrayADrives),
                        arrayBlock("B", "0", {"3 (266.9 GB, RAID 5, OK)", kSeededB[0], kSeededB[1]}, kArrayBDrives),
                        arrayBlock("C", "0", {"4 (558.9 GB, RAID 0, OK)"}, {driveLine("2I:2:2", "600.1 GB")}),
                        kdxtest::unassignedBlock(leftUnassigned)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.topology);
        const std::string listing = std::string(c.line).substr(std::string("controller ").size());
        const std::string before = shown("ctrl " + listing + " show config");
        faultAfter("0x51", c.passed, 1, "command=4");
        EXPECT_EQ(autoConfigure({c.controller}, {{"autoraid", "5"}}, c.line),
                  Outcome(c.completed.empty() ? kOperationFailed : stoppedAfter(c.completed), 1));
        EXPECT_EQ(shown("ctrl " + listing + " show config"), c.configAfter.empty() ? before : c.configAfter);
    }
}

// The layout is made from the unassigned drives found. When discovery cannot read the enclosure
// reply that places the drives of box 2 (box index 1), or the identify of the unassigned 600 GB
// drive 2I:2:2 (drive number 13), the drive list is not known to be whole: the executor writes
// nothing and fails.
TEST_F(SimAutoConfig, NothingIsWrittenWhenDiscoveryCouldNotReadEveryDrive) {
    const std::string box1 = "0x65 1 detail=1 ";
    const std::string drive13 = "0x15 1 detail=" + std::to_string(13u << 24) + " ";
    for (const std::string& fault : {box1 + "command=4", box1 + "status=0x80000001", drive13 + "reply=short length=4",
                                     drive13 + "reply=garbage", drive13 + "command=4", drive13 + "status=0x80000001"}) {
        SCOPED_TRACE(fault);
        load("config.json");
        ASSERT_EQ(simulatorTool("fault bmic " + fault), 0);
        discover();
        EXPECT_EQ(autoConfigure(kRaid5WithoutSpares), Outcome(kOperationFailed, 1));
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(shownConfig(), kSeededConfig);
    }
}

// The unassigned drive 1I:1:6 reports a serial number with a byte no drive name holds: its identify
// fails its checks, so the drives to configure are not all known and nothing is written.
class SimAutoConfigWithAnUnreadableDrive : public SimAutoConfig {
protected:
    void SetUp() override {
        std::ifstream in(shippedTopology("config.json"));
        std::stringstream text;
        text << in.rdbuf();
        std::string topology = text.str();
        const std::string serial = "\"serial\": \"KXS30006\"";
        const std::string::size_type at = topology.find(serial);
        ASSERT_NE(at, std::string::npos);
        topology.replace(at, serial.size(), "\"serial\": \"KXS\\u00e9006\"");
        useTopologyText(topology);
        discover();
    }
};

TEST_F(SimAutoConfigWithAnUnreadableDrive, NothingIsWritten) {
    EXPECT_EQ(autoConfigure(kRaid5WithoutSpares), Outcome(kOperationFailed, 1));
    EXPECT_TRUE(writes().empty());
}

// The controller is read again after each logical drive made. When that read after the first one,
// array A's, cannot read every drive discovery read, the drive list is no longer known to be
// whole: no other array is filled, the executor fails and says which logical drive it made.
// Either box 2 (box index 1) stops answering, so that the read back for that line cannot read it
// either and what its drives became is not known, or the next two reads of the unassigned 600 GB
// drive 2I:2:2 (drive number 13, in the top byte of its identify's detail) fail and that read back
// reads every drive.
TEST_F(SimAutoConfig, ItStopsWhenTheReadAfterItsFirstLogicalDriveCannotReadEveryDrive) {
    const struct {
        const char* what;
        int64_t opcode;
        uint32_t detail;
        const char* match;
        int failures;
        std::string completed;
    } cases[] = {
        {"box 2 stops answering", 0x65, 1, "0x65 detail=1", 1000,
         "logicaldrive 2 was created; whether more\n"
         "       was done is not known: the configuration could not be read back whole."},
        {"drive 13 cannot be read", 0x15, 13u << 24, "0x15 detail=218103808", 2, "logicaldrive 2 was created."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load("config.json");
        const int passed = readsBefore(kRaid5WithoutSpares, c.opcode, c.detail, {-1, 1});
        ASSERT_GT(passed, 0);
        faultAfter(c.match, passed, c.failures, "command=4");
        EXPECT_EQ(autoConfigure(kRaid5WithoutSpares), Outcome(stoppedAfter(c.completed), 1));
        const std::vector<LoggedRequest> written = writes();
        ASSERT_EQ(written.size(), 2u) << "array A's logical drive and its accelerator alone";
        EXPECT_EQ(written[0].opcode, 0x51);
        EXPECT_EQ(written[1].opcode, 0xc0);
        EXPECT_EQ(shown("ctrl slot=4 ld all show"), "\nKDX Weskil 60 in Slot 4\n\n   array A\n\n      logicaldrive " +
                                                        kFilledA[0] + "\n      logicaldrive " + kFilledA[1] +
                                                        "\n\n   array B\n\n      logicaldrive " + kSeededB[0] +
                                                        "\n      logicaldrive " + kSeededB[1] + "\n\n");
    }
}

// After the fifth logical drive (7) the cache settings read back garbled, and the controller's
// identify is refused when the completion line reads it again: the four logical drives read back
// before are named and the rest is not known; the fifth is there all the same.
TEST_F(SimAutoConfig, ASecondFaultInTheReadBackLeavesTheRestNotKnown) {
    const CParamList raid5 = {{"autoraid", "5"}};
    const int cacheReads = readsBefore(raid5, 0xc1, -1, {0x51, 5});
    const int identifies = readsBefore(raid5, 0x11, -1, {0x51, 5});
    ASSERT_GE(cacheReads, 0);
    ASSERT_GE(identifies, 0);
    faultAfter("0xc1", cacheReads, 1, "reply=garbage");
    faultAfter("0x11", identifies, 1, "command=4");
    EXPECT_EQ(autoConfigure(raid5),
              Outcome(stoppedAfter("logicaldrives 2, 3, 4 and 5 were created; \n"
                                   "       whether more was done is not known: the configuration could not be read \n"
                                   "       back whole."),
                      1));
    EXPECT_NE(shown("ctrl slot=4 ld all show").find("      logicaldrive 7 ("), std::string::npos);
}

}  // namespace
