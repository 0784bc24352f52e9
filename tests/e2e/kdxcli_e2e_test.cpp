// The kdxcli program run as a whole against the simulated library: one-shot commands, the
// console, the single-instance lock, the administrator check and the reports of the target.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/kdxcli_run.h"
#include "tests/e2e/sim_fixture.h"

namespace {

using kdxtest::CliRun;

// A command line that must fail. The loops over these cases expect status 1, so a command that
// succeeds does not belong in such a list.
struct Case {
    std::vector<std::string> arguments;
    // The whole standard output, compared for equality, so line breaks and blanks at line ends
    // count.
    std::string expected;
};

using kdxtest::kConsoleBanner;

// Frames one report as the program prints it. The caller supplies the wrapping: a continued line
// starts with seven blanks, to stand under the text after "Error: ".
std::string error(const std::string& wrapped) { return "\nError: " + wrapped + "\n\n"; }

class KdxCli : public kdxtest::SimTopologyTest {
protected:
    // The default topology is set after the base set-up. Tests that need other controllers replace
    // m_setup.topology before their first run.
    void SetUp() override {
        SimTopologyTest::SetUp();
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/default.json";
    }
    // An empty argument list starts the console, which then reads the input. The user is 0 unless
    // a test asks for another, because the program refuses to work without administrator rights.
    CliRun run(const std::vector<std::string>& arguments, const std::string& input = "", unsigned uid = 0) {
        return kdxtest::runCli(m_setup, arguments, input, uid);
    }
};

TEST_F(KdxCli, VersionPrintsTheTwoVersionLinesBetweenEmptyLines) {
    const CliRun result = run({"version"});
    // The version numbers are written out here and again in the console test that runs "version",
    // so a new version changes both places.
    EXPECT_EQ(result.out, "\n   KDX CLI Version: 8.25-5.0\n   KelmAPI Version: 5.0-46\n\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST_F(KdxCli, AOneShotRescanPrintsNothingAndSucceeds) {
    // A rescan that works has no output to check, so the silence and the status 0 are the whole
    // result.
    const CliRun result = run({"rescan"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
}

TEST_F(KdxCli, HelpAloneShowsTheGenericSyntax) {
    const CliRun result = run({"help"});
    // The 12 characters compared are the line break, the ten of "CLI Syntax" and the second line
    // break, so the help must open with that heading.
    EXPECT_EQ(result.out.compare(0, 12, "\nCLI Syntax\n"), 0) << result.out;
    // The line breaks at both ends make this match a whole line with its six blanks of
    // indentation, not a piece of a longer one.
    EXPECT_NE(result.out.find("\n      <target> <command> [parameter=value]\n"), std::string::npos);
    EXPECT_NE(result.out.find("\n      controller slot=5 physicaldrive 1E:2:3\n"), std::string::npos);
    EXPECT_EQ(result.status, 0);
}

TEST_F(KdxCli, FaultsOfTheCommandWordsAreReportedAsSyntaxErrors) {
    // A repeated word is a syntax error at its second use. A faulty parameter is reported by its
    // name alone: "foo=1" gives "foo", and "drivewritecache" gives the same report with no value
    // as with an empty one after the equals sign.
    const std::vector<Case> cases = {
        {{"controller", "all", "show", "show"}, error("Syntax error at \"show\"")},
        {{"ctrl", "all", "show", "detail", "detail"}, error("Syntax error at \"detail\"")},
        {{"ctrl", "all", "modify", "foo=1"}, error("Syntax error at \"foo\"")},
        {{"ctrl", "all", "modify", "drivewritecache"}, error("Syntax error at \"drivewritecache\"")},
        {{"ctrl", "all", "modify", "drivewritecache="}, error("Syntax error at \"drivewritecache\"")},
        {{"controller", "all"}, error("Invalid command. Type \"help\" for a list of valid commands.")},
        {{"version", "now"}, error("Invalid command. Type \"help\" for a list of valid commands.")},
        // No command line reaches the automatic configuration.
        {{"ctrl", "slot=3", "autoconfig", "autoraid=5"},
         error("Invalid command. Type \"help\" for a list of valid commands.")},
    };
    for (const Case& c : cases) {
        const CliRun result = run(c.arguments);
        // The last argument is enough to name the case, because it differs in each row.
        EXPECT_EQ(result.out, c.expected) << c.arguments.back();
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 1);
    }
}

TEST_F(KdxCli, FaultsOfTheTargetAreReportedAndNothingRuns) {
    // The rows go from a target that is absent, through malformed ones, to well-formed ones that
    // match no device. A lone iocabinet yields two framed reports, one for each of the other two
    // parts it needs. Numbers too long for a 64-bit integer, such as the 20 nines of the logical
    // drive, must come back digit for digit. Words are echoed after the change of case: "SLOT=9"
    // as "slot=9", array "z" as "Z".
    const std::vector<Case> cases = {
        {{"show"}, error("Expecting \"controller\" in target. Type \"help\" for more information.")},
        {{"controller", "show"}, error("Expecting parameters to identify controller")},
        {{"controller", "slot=", "show"}, error("Expecting \"slot=#\"")},
        {{"controller", "serialnumber=", "show"}, error("Expecting \"serialnumber=#\"")},
        {{"controller", "slot=3", "foo", "show"},
         error("Invalid target syntax. \"foo\" is not a valid target. Type \"help\" for more\n       details.")},
        {{"controller", "slot=3", "logicaldrive", "show"}, error("Expecting parameters to identify logicaldrive")},
        {{"controller", "slot=3", "array", "A", "logicaldrive", "show"},
         error("Expecting parameters to identify logicaldrive.")},
        {{"controller", "all", "array", "A", "show"},
         error("After specifying a wildcard, you cannot specify any further devices in\n       the target.")},
        {{"controller", "chassisname=Hallway", "array", "A", "show"},
         error("After specifying a wildcard, you cannot specify any further devices in\n       the target.")},
        {{"controller", "foo=1", "show"},
         error(
             "The controller must be identified by slot, chassisname, wwn,\n       serialnumber, or IPF information.")},
        {{"controller", "iocabinet=1", "show"},
         "\nError: Expecting \"iobay=#\"\n\n\nError: Expecting \"iochassis=#\"\n\n"},
        {{"controller", "ctrlpath=3", "show"}, error("Expecting \"ctrlpath=#:#\"")},
        {{"controller", "ctrlpath=3:1:2", "show"}, error("Expecting \"ctrlpath=#:#\"")},
        {{"controller", "ctrlpath=3:1", "show"},
         error("The controller identified by \"ctrlpath=3:1\" was not detected. There was \n       no host bus "
               "adapter found in \"slot 3\".")},
        {{"controller", "slot=9", "show"}, error("The controller identified by \"slot=9\" was not detected.")},
        {{"controller", "slot=99999999999999999999999999", "show"},
         error("The controller identified by \"slot=99999999999999999999999999\" was not\n       detected.")},
        {{"CTRL", "SLOT=9", "SHOW"}, error("The controller identified by \"slot=9\" was not detected.")},
        {{"controller", "slot=3", "array", "Z", "show"},
         error("Controller identified by \"slot=3\" does not have an array identified by\n       \"Z\".")},
        {{"controller", "slot=3", "array", "z", "show"},
         error("Controller identified by \"slot=3\" does not have an array identified by\n       \"Z\".")},
        {{"controller", "slot=3", "logicaldrive", "99999999999999999999", "show"},
         error("The specified device does not have a logicaldrive identified by\n       \"99999999999999999999\"")},
        {{"controller", "slot=3", "pd", "9:9:9", "show"},
         error("The specified controller does not have any physical drives identified by\n       '9:9:9'")},
        {{"controller", "slot=3", "pd", "1:1-1:3", "show"},
         error("The specified controller does not have any physical drives identified by\n       '1:1-1:3'")},
        {{"controller", "slot=3", "td", "1", "show"},
         error("<controller> td all show [detail] is currently the only syntax supported\n       for targeting tape "
               "drives.")},
        {{"controller", "slot=3", "sep", "1-2", "show"},
         error("The specified device does not have a SEP identified by \"1-2\"")},
    };
    for (const Case& c : cases) {
        std::string words;
        // The last word is "show" in each of these cases, so the whole command line is joined to
        // tell in a failure which one it was.
        for (const std::string& word : c.arguments) words += word + " ";
        const CliRun result = run(c.arguments);
        EXPECT_EQ(result.out, c.expected) << words;
        EXPECT_EQ(result.err, "") << words;
        EXPECT_EQ(result.status, 1) << words;
    }
}

TEST_F(KdxCli, ControllersAreSelectedByTheirLocationAndChassisSerialNumber) {
    m_setup.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/variety.json";
    // The three parts of a location belong together but may come in a different order: bay and
    // chassis are swapped in the second command.
    for (const std::vector<std::string>& found : {
             std::vector<std::string>{"ctrl", "iocabinet=3", "iobay=4", "iochassis=5", "show"},
             std::vector<std::string>{"ctrl", "iocabinet=3", "iochassis=5", "iobay=4", "show"},
             std::vector<std::string>{"ctrl", "csn=KDXS10100", "show"},
         }) {
        const CliRun result = run(found);
        EXPECT_EQ(result.status, 0) << found[1];
        // What the listing holds is not compared here. That the controller was found shows in the
        // status 0 and in the absence of an error.
        EXPECT_EQ(result.out.find("Error"), std::string::npos) << found[1] << result.out;
    }
    // The report names the first part of a location even if another one fails to match: chassis 6
    // is wrong, but "iocabinet=3" is named. The chassis serial number is compared with its case,
    // so "kdxs10100" misses the controller that "KDXS10100" finds above.
    const std::vector<Case> missing = {
        {{"ctrl", "iocabinet=3", "iobay=4", "iochassis=6", "show"},
         error("The controller identified by \"iocabinet=3\" was not detected.")},
        {{"ctrl", "chassisname=SAS SHELF", "show"},
         error("The controller identified by \"chassisname=SAS SHELF\" was not detected.")},
        {{"ctrl", "chassisserialnumber=kdxs10100", "show"},
         error("The controller identified by \"chassisserialnumber=kdxs10100\" was not\n       detected.")},
    };
    for (const Case& c : missing) {
        const CliRun result = run(c.arguments);
        EXPECT_EQ(result.out, c.expected) << c.arguments[1];
        EXPECT_EQ(result.status, 1);
    }
}

// A selection run on a shipped topology: the controller it must show, or the whole report.
struct Selection {
    // The file name under sim/topologies. It also names the state file of the run.
    const char* topology;
    std::vector<std::string> arguments;
    // A piece of the listing that must appear. Left empty, it marks a selection that must fail,
    // and report is compared instead.
    std::string shown;
    // Used only when shown is empty; then it is the whole standard output.
    std::string report;
};

// Besides the forms that match, the cases try near misses: "kdxc1000" is the beginning of several
// serial numbers and "lab" the beginning of "lab array". Neither may select a controller, so a
// comparison by prefix would fail here.
TEST_F(KdxCli, ControllersAreSelectedByTheirSerialNumberWorldWideNameAndChassisName) {
    const std::vector<Selection> cases = {
        // The shell lower-cases serial numbers and names; the selection compares them upper-cased.
        {"variety.json", {"ctrl", "serialnumber=kdxc10002", "show"}, "Kaldren in Slot 2", ""},
        {"variety.json", {"ctrl", "sn=KDXC10003", "show"}, "KDX Ulvane 1 in Slot 3", ""},
        {"variety.json",
         {"ctrl", "serialnumber=kdxc1000", "show"},
         "",
         error("The controller identified by \"serialnumber=kdxc1000\" was not detected.")},
        {"storage-system.json", {"ctrl", "wwn=502ab5d200000501", "show"}, "KDX Voskar 50 Storage in lab array", ""},
        // The standby member of an active-standby pair is never selected on its own.
        {"storage-system.json",
         {"ctrl", "wwn=502AB5D200000502", "show"},
         "",
         error("The controller identified by \"wwn=502ab5d200000502\" was not detected.")},
        // Controllers in the host have no port name of their own.
        {"variety.json",
         {"ctrl", "wwn=502ab5d300000101", "show"},
         "",
         error("The controller identified by \"wwn=502ab5d300000101\" was not detected.")},
        {"storage-system.json", {"ctrl", "chassisname=lab array", "show"}, "KDX Voskar 50 Storage in lab array", ""},
        {"storage-system.json", {"ctrl", "ch=lab array", "show"}, "KDX Voskar 50 Storage in lab array", ""},
        // A chassis name keeps its case and is compared exactly.
        {"storage-system.json",
         {"ctrl", "chassisname=Lab Array", "show"},
         "",
         error("The controller identified by \"chassisname=Lab Array\" was not detected.")},
        {"storage-system.json",
         {"ctrl", "chassisname=lab", "show"},
         "",
         error("The controller identified by \"chassisname=lab\" was not detected.")},
    };
    for (const Selection& c : cases) {
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + c.topology;
        // A state file for each topology keeps what the simulation stores for one apart from the
        // other. Cases on the same topology share theirs, for example variety.json.db.
        m_setup.stateFile = m_directory + "/" + c.topology + ".db";
        const CliRun result = run(c.arguments);
        const std::string words = c.arguments[1];
        EXPECT_EQ(result.err, "") << words;
        // A failing selection is compared whole. For a successful one the controller's title and
        // the absence of an error are enough, so the rest of the listing may change without
        // touching this test.
        if (c.shown.empty()) {
            EXPECT_EQ(result.out, c.report) << words;
            EXPECT_EQ(result.status, 1) << words;
        } else {
            EXPECT_NE(result.out.find(c.shown), std::string::npos) << words << ": " << result.out;
            EXPECT_EQ(result.out.find("Error"), std::string::npos) << words << ": " << result.out;
            EXPECT_EQ(result.status, 0) << words;
        }
    }
}

// Taking the first match would let a command reach the wrong one of two boxes, so a name that fits
// both is an error that lists the other ways to select a controller.
TEST_F(KdxCli, AChassisNameThatTwoStorageSystemsCarrySelectsNeither) {
    m_setup.topology = std::string(KDX_SOURCE_DIR) + "/tests/e2e/twin-boxes.json";
    const CliRun twins = run({"ctrl", "chassisname=twin", "show"});
    EXPECT_EQ(twins.out, error("Two or more controllers have the same chassis name. The desired\n       controller can "
                               "be targeted using either its serial number, chassis\n       serial number or "
                               "world-wide name (wwn). Type \"help chassisname\" for more\n       details."));
    EXPECT_EQ(twins.status, 1);
    // Either one is still reached by what only it carries.
    const CliRun one = run({"ctrl", "csn=KDXS00620", "show"});
    EXPECT_EQ(one.out.find("Error"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("KDX Voskar 50 Storage in twin"), std::string::npos) << one.out;
    EXPECT_EQ(one.status, 0);
}

// The sizes are compared first because the subtraction is unsigned: for a text of 3 characters and
// an end of 5 it would wrap to a huge position, and compare would throw. An empty end matches any
// text.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Counts matches that do not overlap, since the search goes on behind the last one: "aa" is found
// twice in "aaaa". The part must not be empty, or the position would not advance and the loop
// would not end.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST_F(KdxCli, AControllerWhoseFirmwareMustBeUpgradedIsShownExplainedAndLeftOut) {
    // Slot 4 of this topology runs the firmware with the known defect.
    m_setup.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/variety.json";
    // The whole notice, from its empty line to the one after it. The continued lines are indented
    // to stand under the text after "FIRMWARE UPGRADE REQUIRED: ".
    const std::string upgrade =
        "\nFIRMWARE UPGRADE REQUIRED: The firmware running on this controller has a known \n"
        "                           potential for data loss that can occur while\n"
        "                           executing a surface analysis scan. This controller\n"
        "                           cannot be configured until the firmware is upgraded \n"
        "                           to version 2.08 or later. This issue affects all\n"
        "                           Strevan TAVREL/TAVRELi/MOSKIN controllers running\n"
        "                           version 2.04 firmware.\n\n";
    // Show included. A show that could show nothing else succeeds; a configuration command runs
    // nothing and must not end as a success.
    const std::vector<std::pair<std::vector<std::string>, int>> commands = {
        {{"ctrl", "slot=4", "show"}, 0},
        {{"ctrl", "sn=KDXC10004", "show", "status"}, 0},
        {{"ctrl", "slot=4", "delete", "forced"}, 1},
    };
    // The refusal has the same shape for all three commands: the controller's title first, the
    // notice last and once. Only the status tells the shows from the delete.
    for (const auto& command : commands) {
        const std::vector<std::string>& words = command.first;
        const CliRun refused = run(words);
        // rfind with position 0 can match only at the start, so a result of 0 means that the
        // output begins with the title.
        EXPECT_EQ(refused.out.rfind("\nKDX Tolvast 30 in Slot 4", 0), 0u) << words[2] << ": " << refused.out;
        EXPECT_TRUE(endsWith(refused.out, upgrade)) << words[2] << ": " << refused.out;
        EXPECT_EQ(occurrences(refused.out, "FIRMWARE UPGRADE REQUIRED"), 1u) << refused.out;
        EXPECT_EQ(refused.out.find("Error"), std::string::npos) << words[2] << ": " << refused.out;
        EXPECT_EQ(refused.err, "");
        EXPECT_EQ(refused.status, command.second) << words[2];
    }
    // Among all controllers only that one is left out; the others are still shown.
    const CliRun all = run({"ctrl", "all", "show"});
    EXPECT_EQ(occurrences(all.out, upgrade), 1u) << all.out;
    EXPECT_NE(all.out.find("Kaldren in Slot 2"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("KDX Ulvane 1 in Slot 3"), std::string::npos) << all.out;
    EXPECT_EQ(all.out.find("Error"), std::string::npos) << all.out;
    EXPECT_EQ(all.status, 0);
    // In the console the refusal is no error either, and the next line still runs.
    // A refusal does not silence the reports of later lines.
    const CliRun console = run({}, "ctrl slot=4 show\nctrl slot=2 show\nctrl slot=9 show\nexit\n");
    EXPECT_EQ(occurrences(console.out, upgrade), 1u) << console.out;
    EXPECT_NE(console.out.find("Kaldren in Slot 2"), std::string::npos) << console.out;
    EXPECT_NE(console.out.find(error("The controller identified by \"slot=9\" was not detected.")), std::string::npos)
        << console.out;
    EXPECT_EQ(console.status, 0);
}

// The storage-system lock requests of the simulated library's log, per controller path in the
// order sent: "take" or "release".
std::map<std::string, std::vector<std::string>> lockRequests(const std::string& log) {
    // A path gets its entry with its first lock request. The map's size is therefore the number of
    // controller paths that were asked for a lock, and it is empty if none was.
    std::map<std::string, std::vector<std::string>> requests;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // The log holds the other commands of the run too. Those that are no lock requests are
        // passed over.
        if (line.find(" op=0xd4 ") == std::string::npos) continue;
        const size_t handle = line.find(" handle=");
        // The 8 is the length of " handle=" with its leading blank; the path runs from there to
        // the next blank. From " handle=X1 op" it takes "X1". With no blank behind it, the path
        // would reach to the end of the line.
        const std::string path = line.substr(handle + 8, line.find(' ', handle + 8) - handle - 8);
        // The detail value tells taking from releasing. A request with some other value is kept as
        // its whole log line, so it cannot pass for one of the two and shows itself in the failed
        // comparison.
        if (line.find(" detail=0x80002400 ") != std::string::npos)
            requests[path].push_back("take");
        else if (line.find(" detail=0x80000000 ") != std::string::npos)
            requests[path].push_back("release");
        else
            requests[path].push_back(line);
    }
    return requests;
}

// Two takes are followed by one release, so the releases are not counted against the takes. A
// second release would fail the comparison as much as none.
const std::vector<std::string> kTakenAndReleased = {"take", "take", "release"};

TEST_F(KdxCli, ACommandLocksItsStorageSystemAndReleasesItAfterwardsWhileShowTakesNoLock) {
    m_setup.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/storage-system.json";
    const CliRun shown = run({"ctrl", "ch=lab array", "show"});
    EXPECT_EQ(shown.status, 0) << shown.out;
    // Checked before the first delete, while the log holds nothing but the run of show.
    EXPECT_TRUE(lockRequests(kdxtest::runSimTool(m_setup, "log")).empty());

    // The probe of the candidate and the lock before the command, then the one release.
    // The command runs under the lock: the box's configuration is cleared without a word.
    const CliRun command = run({"ctrl", "ch=lab array", "delete", "forced"});
    EXPECT_EQ(command.out, "");
    const auto requests = lockRequests(kdxtest::runSimTool(m_setup, "log"));
    // Asserted before begin() is used, which would not be valid on an empty map.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.begin()->second, kTakenAndReleased);

    // Each console line releases its own locks before the next one runs.
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    // The name is quoted here because the console splits its line into words; as a program
    // argument above it was one word already. The second line reaches the same box by a serial
    // number, so its requests are found under the same path.
    const CliRun console = run({}, "ctrl ch=\"lab array\" delete forced\nctrl sn=KDXC00501 delete forced\nexit\n");
    EXPECT_EQ(console.status, 0);
    const auto perLine = lockRequests(kdxtest::runSimTool(m_setup, "log"));
    ASSERT_EQ(perLine.size(), 1u);
    EXPECT_EQ(perLine.begin()->second,
              (std::vector<std::string>{"take", "take", "release", "take", "take", "release"}));
}

// After create and add the whole tree is read again, from the controllers once they wrote (a new
// read identifies each controller once more); after one that failed before writing the command
// cache answers, and no other command reads the tree again.
TEST_F(KdxCli, CreateAndAddReadTheTreeAgainOnlyAfterAWrite) {
    unsigned run = 0;
    // Runs one command on a fresh state file and returns how often a controller was identified,
    // with the exit status. A fresh file keeps the drive made by the create out of the later
    // cases, and the requests of one run out of the next one's count.
    const auto identifications = [&](const std::vector<std::string>& arguments) {
        m_setup.stateFile = m_directory + "/rescan-" + std::to_string(++run) + ".db";
        const CliRun result = kdxtest::runCli(m_setup, arguments);
        std::istringstream log(kdxtest::runSimTool(m_setup, "log"));
        unsigned count = 0;
        for (std::string line; std::getline(log, line);)
            if (line.find(" bmic ") != std::string::npos && line.find(" op=0x11 ") != std::string::npos) ++count;
        return std::make_pair(count, result.status);
    };
    // The count of a plain show serves as the measure of one reading. Comparing with it, not with
    // a fixed number, lets the topology change without touching the test.
    const std::pair<unsigned, int> once = identifications({"ctrl", "slot=3", "show"});
    ASSERT_EQ(once.second, 0);
    // The first create is complete and writes. The bare create, the add and the others give no
    // reason to read again, whether they fail or, like help, have nothing to write.
    const struct {
        std::vector<std::string> arguments;
        bool readAgain;
    } cases[] = {
        {{"ctrl", "slot=3", "create", "type=ld", "drives=1I:1:8", "raid=0"}, true},
        {{"ctrl", "slot=3", "create"}, false},
        {{"ctrl", "slot=3", "array", "A", "add"}, false},
        {{"ctrl", "slot=3", "modify"}, false},
        {{"ctrl", "slot=3", "array", "A", "delete", "detail"}, false},
        {{"ctrl", "slot=3", "array", "A", "remove"}, false},
        {{"ctrl", "slot=3", "help"}, false},
        {{"ctrl", "slot=3", "show", "status"}, false},
    };
    for (const auto& c : cases) {
        const std::pair<unsigned, int> result = identifications(c.arguments);
        std::string line;
        for (const std::string& argument : c.arguments) line += argument + " ";
        // After a write the count must exceed that of one reading; otherwise it must equal it, so
        // even one further identification fails. The status is checked just for the create that
        // writes, because some of the other commands are incomplete.
        if (c.readAgain) {
            EXPECT_GT(result.first, once.first) << line;
            EXPECT_EQ(result.second, 0) << line;
        } else {
            EXPECT_EQ(result.first, once.first) << line;
        }
    }
}

TEST_F(KdxCli, AStorageSystemHeldByAnotherHostIsRefusedAndLeftHeldByIt) {
    m_setup.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/storage-system.json";
    // The echo runs only if the tool before it succeeded, so an empty answer means that the
    // topology was not loaded. The same trick guards the lock commands below.
    ASSERT_NE(kdxtest::runSimTool(m_setup, "load " + m_setup.topology + " && echo loaded"), "");
    ASSERT_NE(kdxtest::runSimTool(m_setup, "lock KDXS00500 other && echo held"), "");
    const CliRun refused = run({"ctrl", "ch=lab array", "delete", "forced"});
    EXPECT_EQ(refused.out,
              error("\"KDX Voskar 50 Storage in lab array\" is locked by another instance of\n       KDX."));
    EXPECT_EQ(refused.status, 1);
    // Only the probe, answered "held elsewhere": nothing to give back.
    const auto requests = lockRequests(kdxtest::runSimTool(m_setup, "log"));
    ASSERT_EQ(requests.size(), 1u);
    // A single take and no release: a release sent after the refused probe would be a request
    // against a hold that belongs to the other host.
    EXPECT_EQ(requests.begin()->second, std::vector<std::string>{"take"});
    // Show takes no lock, so it still runs.
    const CliRun shown = run({"ctrl", "ch=lab array", "show"});
    EXPECT_NE(shown.out.find("KDX Voskar 50 Storage in lab array"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.status, 0);
    // Once the other host lets go, the command gets through to its executor.
    ASSERT_NE(kdxtest::runSimTool(m_setup, "lock KDXS00500 none && echo freed"), "");
    // The same command as the refused one, with nothing changed but the hold, so the hold alone
    // was the reason for the refusal.
    const CliRun freed = run({"ctrl", "ch=lab array", "delete", "forced"});
    EXPECT_EQ(freed.out, "");
    EXPECT_EQ(freed.status, 0);
}

TEST_F(KdxCli, AStorageSystemProbedForASelectionThatIsThenDroppedIsStillReleased) {
    // All controllers: one box is free and probed, the other is held elsewhere, which drops the
    // whole selection.
    m_setup.topology = std::string(KDX_SOURCE_DIR) + "/tests/e2e/twin-boxes.json";
    ASSERT_NE(kdxtest::runSimTool(m_setup, "load " + m_setup.topology + " && echo loaded"), "");
    ASSERT_NE(kdxtest::runSimTool(m_setup, "lock KDXS00620 other && echo held"), "");
    // The free box has been probed, and so is held, by the time the other one turns the whole
    // command down. The run must give it back although no command was carried out on it.
    const CliRun refused = run({"ctrl", "all", "delete", "forced"});
    EXPECT_EQ(refused.out, error("\"KDX Voskar 50 Storage in twin\" is locked by another instance of KDX."));
    EXPECT_EQ(refused.status, 1);
    const auto requests = lockRequests(kdxtest::runSimTool(m_setup, "log"));
    std::vector<std::vector<std::string>> sequences;
    for (const auto& path : requests) sequences.push_back(path.second);
    // The map is ordered by path, and which path belongs to which box is not the point here.
    // Sorting puts the lone "take" before "take", "release", because a list that is the beginning
    // of another sorts first.
    std::sort(sequences.begin(), sequences.end());
    EXPECT_EQ(sequences, (std::vector<std::vector<std::string>>{{"take"}, {"take", "release"}}));
}

TEST_F(KdxCli, ShowConfigOnAnArrayIsRefusedAndLeftoverParametersAreNamed) {
    const CliRun leftover = run({"ctrl", "slot=3", "show", "detail", "status"});
    // "detail" is accepted after show, and "status" is then left over. The report first repeats
    // the command line with the short "ctrl" written out as "controller", then names the word that
    // was too much.
    EXPECT_EQ(leftover.out, "\nCommand Line Entered: \n   controller slot=3 show detail status\n" +
                                error("\"status\"  See help for usage."));
    EXPECT_EQ(leftover.status, 1);
}

TEST_F(KdxCli, TheConsoleRunsLinesUntilExitAndEndsWithStatusZero) {
    const CliRun result = run({}, "\nversion\nctrl slot=9 show\nEXIT\nversion\n");
    // The empty first line gives just another prompt, hence the two in a row. "EXIT" ends the
    // console in capitals too, and the "version" after it is not run: its lines appear once. The
    // failed line for slot 9 does not change the final status.
    EXPECT_EQ(result.out, std::string(kConsoleBanner) +
                              "=> => \n   KDX CLI Version: 8.25-5.0\n   KelmAPI Version: 5.0-46\n\n=> " +
                              error("The controller identified by \"slot=9\" was not detected.") + "=> ");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST_F(KdxCli, TheConsoleEndsAtQuitAndAtTheEndOfInput) {
    // With no input at all the prompt is still written once, and the end of input counts as an
    // ordinary exit. After "quit" the remaining "version" must leave no trace.
    for (const std::string& input : {std::string("quit\nversion\n"), std::string()}) {
        const CliRun result = run({}, input);
        EXPECT_EQ(result.out, std::string(kConsoleBanner) + "=> ");
        EXPECT_EQ(result.status, 0);
    }
}

// The limit is tested from both sides with the same command. The padding is blanks between words,
// which do not change its meaning, so the length is the one difference between the runs.
TEST_F(KdxCli, AConsoleLineOf1023CharactersRunsAndOneOf1024EndsTheConsole) {
    std::string line = "ctrl slot=9";
    // "ctrl slot=9" has 11 characters and " show" has 5, so 1023 - 11 - 5 = 1007 blanks go between
    // them.
    line += std::string(1023 - line.size() - 5, ' ') + " show";
    ASSERT_EQ(line.size(), 1023u);
    const CliRun runs = run({}, line + "\nexit\n");
    EXPECT_EQ(runs.out, std::string(kConsoleBanner) + "=> " +
                            error("The controller identified by \"slot=9\" was not detected.") + "=> ");

    // One blank more makes 1024. The output stops after the first prompt: neither the long line
    // nor the "version" behind it is run, yet the status is 0.
    const CliRun ends = run({}, line + " \nversion\n");
    EXPECT_EQ(ends.out, std::string(kConsoleBanner) + "=> ");
    EXPECT_EQ(ends.status, 0);
}

TEST_F(KdxCli, WhileAnotherInstanceHoldsTheLockOnlyReadingCommandsRun) {
    kdxtest::OpenConsole holder(m_setup);
    // The prompt shows that the console is up and holds the lock. Without this wait the runs below
    // could start before it and find the lock free.
    ASSERT_TRUE(holder.waitForPrompt());

    const CliRun reading = run({"ctrl", "slot=9", "show"});
    // The report on slot 9 comes from the search for the controller, so the show got past the
    // lock.
    EXPECT_EQ(reading.out, error("The controller identified by \"slot=9\" was not detected."));

    // The refusal starts with an empty line of its own in front of the usual frame, hence the
    // additional line break.
    const std::string refusal =
        "\n" + error(
                   "Another instance of KDX is already running (possibly a service). Please \n       terminate the "
                   "KDX application before running the KDX CLI. Press ENTER to\n       exit.");
    // "version" prints two lines and changes nothing, but it is not counted among the reading
    // commands and is refused like the delete.
    for (const std::vector<std::string>& writing :
         {std::vector<std::string>{"ctrl", "slot=3", "delete", "forced"}, std::vector<std::string>{"version"}}) {
        // The line break is the answer to "Press ENTER to exit."
        const CliRun refused = run(writing, "\n");
        EXPECT_EQ(refused.out, refusal) << writing.back();
        EXPECT_EQ(refused.status, 1);
    }
}

TEST_F(KdxCli, AnInterruptedConsoleEndsWithTheSignalsNumberAndGivesTheLockBack) {
    kdxtest::OpenConsole holder(m_setup);
    ASSERT_TRUE(holder.waitForPrompt());
    // The status is the plain number of the signal, 2, and not the 130 that a shell would report
    // for a process killed by it.
    EXPECT_EQ(holder.interrupt(SIGINT), 2);
    // A delete needs the lock, so a hold left by the interrupted console would show here. Slot 9
    // does not exist, so nothing is changed.
    const CliRun next = run({"ctrl", "slot=9", "delete", "forced"});
    EXPECT_EQ(next.out, error("The controller identified by \"slot=9\" was not detected."));
}

// Slot 3 has no cache, so no memory to transform an array in: a shrink is not offered, and the
// command fails instead of succeeding having changed nothing.
TEST_F(KdxCli, AShrinkTheControllerCannotCarryOutFailsInsteadOfSucceeding) {
    // The command is well-formed and names a drive to take out, so the failure comes from what the
    // controller can do and not from the syntax.
    const CliRun result = run({"ctrl", "slot=3", "array", "a", "remove", "drives=1I:1:7"});
    EXPECT_EQ(result.out, error("This operation is not supported with the current configuration. Use the \n"
                                "       \"show\" command on devices to show additional details about the\n"
                                "       configuration."));
    EXPECT_EQ(result.status, 1);
}

// The test's folder is opened to the other user so that the run reaches the test's own lock file:
// without it the run would make the lock that every run without a lock file shares, and leave it.
TEST_F(KdxCli, WithoutAdministratorRightsNothingRuns) {
    ASSERT_EQ(chmod(m_directory.c_str(), 0755), 0);
    // Even a show, which runs without the lock, is refused: the check of the user comes before the
    // reading commands too.
    const CliRun oneShot = run({"ctrl", "all", "show"}, "", 65534);
    EXPECT_EQ(oneShot.out, error("You need to have administrator rights to continue."));
    EXPECT_EQ(oneShot.status, 1);
}

// Exit 0 says that everything reported was shown: a listing that cannot be written whole (a full
// disk, a closed descriptor) ends the run with 1 and the system's reason on standard error, and a
// console whose output is lost runs none of its lines. A reader that goes away (a broken pipe)
// still ends the run by its signal, as every signal the program handles does.
TEST_F(KdxCli, OutputThatCannotBeWrittenFailsTheRunAndABrokenPipeEndsItByItsSignal) {
    const std::string lines = m_directory + "/lines";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before a run opens it.
    std::ofstream(lines) << "ctrl slot=3 ld 1 delete forced\nexit\n";
    // Puts a descriptor in the place of standard output and closes the original, so that one copy
    // is left. It must not be given 1 itself, which it would close.
    const auto onto = [](int descriptor) {
        dup2(descriptor, 1);
        close(descriptor);
    };
    // A write to /dev/full fails with "No space left on device", so a full disk can be had without
    // filling one.
    const std::function<void()> full = [&] { onto(open("/dev/full", O_WRONLY)); };
    const std::function<void()> closed = [] { close(1); };
    // The reading end is closed before the program starts, so its first write to the pipe finds no
    // reader and raises SIGPIPE. The status 124, for a pipe that could not be made, matches no
    // expected status.
    const std::function<void()> broken = [&] {
        int ends[2];
        if (pipe(ends) != 0) _exit(124);
        close(ends[0]);
        onto(ends[1]);
    };
    // The console needs its lines as well, so standard input is put on the file prepared above
    // before the output is replaced.
    const std::function<void()> consoleOnFull = [&] {
        const int input = open(lines.c_str(), O_RDONLY);
        dup2(input, 0);
        close(input);
        full();
    };
    const std::vector<std::string> listing = {"ctrl", "all", "show", "config"};
    // Three cases end with the program's own report and status 1. The broken pipe ends with the
    // signal's number and without a word, the same convention as for an interrupted console.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // Run in the new process before the program starts there, so that the test's own output
        // stays untouched.
        std::function<void()> output;
        std::string errors;
        int status;
    } cases[] = {
        {"full disk", listing, full, "kdxcli: standard output could not be written: No space left on device\n", 1},
        {"closed", listing, closed, "kdxcli: standard output could not be written: Bad file descriptor\n", 1},
        {"console on a full disk",
         {},
         consoleOnFull,
         "kdxcli: standard output could not be written: No space left on device\n",
         1},
        {"broken pipe", listing, broken, "", SIGPIPE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun result = kdxtest::runCliPrepared(m_setup, c.arguments, c.output);
        // Standard output was replaced or closed before the program began, so none of its text may
        // arrive where the test collects it.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.errors);
        EXPECT_EQ(result.status, c.status);
    }
    // The input held a delete of logical drive 1, which would show among the writes. This has to
    // be checked before the next command, which writes itself.
    EXPECT_TRUE(writes().empty()) << "the console ran a line whose output was lost";
    // A delete needs the lock, so its success shows that none of the four runs above kept it, not
    // even the one ended by a signal.
    const CliRun after = run({"ctrl", "slot=3", "delete", "forced"}, "", 0);
    EXPECT_EQ(after.status, 0) << "the lock was given back at every end";
}

}  // namespace
