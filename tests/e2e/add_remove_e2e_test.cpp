// The add and remove commands of the real program, and the modify forms that move an array or set
// its spares, on the simulated "config" controller (array A on 1I:1:1-1I:1:2 with a RAID 1 logical
// drive, array B on 1I:1:3-1I:1:5 with two RAID 5 logical drives and the spare 2I:2:3, unassigned
// 1I:1:6-1I:1:12, the small 2I:2:1, the large 2I:2:2 and the failed 2I:2:4): spares added and
// removed, arrays expanded and moved, every check, question and refusal, each as the next run
// lists the drives.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"

namespace {

using kdxtest::error;

// A drive as the short listing prints it; the topologies' drives are SAS drives but for one.
std::string pdLine(const std::string& location, bool spare = false, const std::string& interface = "SAS") {
    static const std::map<std::string, std::pair<std::string, std::string>> kSizeAndStatus = {
        {"2I:2:1", {"146 GB", "OK"}}, {"2I:2:2", {"600.1 GB", "OK"}}, {"2I:2:4", {"299.9 GB", "Failed"}}};
    std::pair<std::string, std::string> shown{"299.9 GB", "OK"};
    const auto known = kSizeAndStatus.find(location);
    if (known != kSizeAndStatus.end()) shown = known->second;
    const std::string port = location.substr(0, 2);
    const std::string box = location.substr(3, 1);
    const std::string bay = location.substr(5);
    return "      physicaldrive " + location + " (port " + port + ":box " + box + ":bay " + bay + ", " + interface +
           ", " + shown.first + ", " + shown.second + (spare ? ", spare" : "") + ")\n";
}

std::vector<std::string> range(const std::string& prefix, int first, int last) {
    std::vector<std::string> drives;
    for (int bay = first; bay <= last; ++bay) drives.push_back(prefix + std::to_string(bay));
    return drives;
}

std::vector<std::string> join(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Drives leave the unassigned group when they join an array.
std::vector<std::string> without(std::vector<std::string> drives, const std::vector<std::string>& taken) {
    for (const std::string& drive : taken)
        for (auto it = drives.begin(); it != drives.end(); ++it)
            if (*it == drive) {
                drives.erase(it);
                break;
            }
    return drives;
}

// The groups of "pd all show": each array's data drives and then its spares, then the drives of
// neither; a group without drives has no heading.
struct DriveGroups {
    std::vector<std::string> aData{"1I:1:1", "1I:1:2"};
    std::vector<std::string> aSpares;
    std::vector<std::string> bData{"1I:1:3", "1I:1:4", "1I:1:5"};
    std::vector<std::string> bSpares{"2I:2:3"};

    std::string listing() const {
        const std::vector<std::string> unassigned =
            without(without(without(without(join(range("1I:1:", 1, 12), range("2I:2:", 1, 4)), aData), aSpares), bData),
                    bSpares);
        std::string text = "\nKDX Weskil 60 in Slot 4\n";
        auto group = [&text](const std::string& heading, const std::vector<std::string>& data,
                             const std::vector<std::string>& spares) {
            if (data.empty() && spares.empty()) return;
            text += "\n   " + heading + "\n\n";
            for (const std::string& drive : data) text += pdLine(drive);
            for (const std::string& drive : spares) text += pdLine(drive, true);
        };
        group("array A", aData, aSpares);
        group("array B", bData, bSpares);
        group("unassigned", unassigned, {});
        return text + "\n";
    }
};

class AddRemove : public kdxtest::ConfigWriteTest {
protected:
    std::string drives() { return config({"ctrl", "slot=4", "pd", "all", "show"}).out; }
    std::string arrays() { return config({"ctrl", "slot=4", "array", "all", "show"}).out; }

public:
    std::string logicalDrivesNow() { return logicalDrives(); }
};

const std::string kTargetKind = error("The specified target must be either an array or logical drive.");
const std::string kNotSupported = error(
    "This operation is not supported with the current configuration. Use the \n"
    "       \"show\" command on devices to show additional details about the\n"
    "       configuration.");
const std::string kAddUsage = error("Expecting \"<target> add [param[=value]]\"");

std::string notEligibleSpare(const std::string& drive) {
    // Each of these names wraps the same way: a one-digit bay.
    return error("Drive " + drive +
                 " can not be added to the array as a spare. This drive is not\n"
                 "       an existing spare, is not an unassigned drive or is in a state that is\n"
                 "       preventing the operation from completing. Use the \"show\" command to\n"
                 "       check the status of the drive you are attempting to use.");
}

const std::string kSmallSpare = error(
    "Drive 2I:2:1 can not be added to the array as a spare. Make sure that\n"
    "       the size of each spare specified is greater than or equal to the\n"
    "       smallest physical drive on the array.");

const char kFailedSparesQuestion[] =
    "\nWarning: One or more spare drives are failed. If you continue, the failed\n"
    "         spares will be automatically removed from the array. Continue? (y/n) \n";

std::string leftover(const std::string& line, const std::string& name) {
    return "\nCommand Line Entered: \n   " + line + "\n" + error("\"" + name + "\"  See help for usage.");
}

struct SpareCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string output;
    int status;
    // The drive groups afterwards, from the seeded ones.
    DriveGroups after;
};

void PrintTo(const SpareCase& c, std::ostream* os) { *os << c.name; }

DriveGroups withSpares(std::vector<std::string> aSpares, std::vector<std::string> bSpares) {
    DriveGroups groups;
    groups.aSpares = aSpares;
    groups.bSpares = bSpares;
    return groups;
}

class SpareOutcome : public AddRemove, public ::testing::WithParamInterface<SpareCase> {};

// Each line on the seeded controller, then what the next run lists; a refusal sends no write.
TEST_P(SpareOutcome, PrintsAndLeavesTheSparesAsExpected) {
    const SpareCase& c = GetParam();
    const kdxtest::CliRun result = config(c.arguments);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.status, c.status);
    if (c.status != 0) {
        EXPECT_TRUE(writes().empty());
    }
    EXPECT_EQ(drives(), c.after.listing());
}

std::vector<std::string> on(const char* array, const std::vector<std::string>& words) {
    std::vector<std::string> arguments = {"ctrl", "slot=4", "array", array};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    AddSpares, SpareOutcome,
    ::testing::Values(
        SpareCase{"OneDrive", on("a", {"add", "spares=1i:1:6"}), "", 0, withSpares({"1I:1:6"}, {"2I:2:3"})},
        // The present spare stays, the new ones join it.
        SpareCase{"RangeJoinsThePresentSpare", on("b", {"add", "spares=1i:1:6-1i:1:8"}), "", 0,
                  withSpares({}, {"1I:1:6", "1I:1:7", "1I:1:8", "2I:2:3"})},
        SpareCase{"CommaListAndRange", on("a", {"add", "spares=1i:1:12,1i:1:6-1i:1:7"}), "", 0,
                  withSpares({"1I:1:6", "1I:1:7", "1I:1:12"}, {"2I:2:3"})},
        // A range over data drives, the small drive, the failed drive and missing bays adds only the
        // drives that fit, silently.
        SpareCase{"RangeSkipsWhatDoesNotFit", on("b", {"add", "spares=2i:2:1-2i:2:9"}), "", 0,
                  withSpares({}, {"2I:2:2", "2I:2:3"})},
        SpareCase{"RangeOverDataDrives", on("a", {"add", "spares=1i:1:1-1i:1:6"}), "", 0,
                  withSpares({"1I:1:6"}, {"2I:2:3"})},
        // The walk runs to bay 35 and carries into box 2 of port 1I, which holds no drives.
        SpareCase{"RangeBeyondTheLastBay", on("b", {"add", "spares=1i:1:11-1i:2:2"}), "", 0,
                  withSpares({}, {"1I:1:11", "1I:1:12", "2I:2:3"})},
        SpareCase{"HugeBayNumbersClamp", on("b", {"add", "spares=1i:1:12-1i:1:99999999999999999999"}), "", 0,
                  withSpares({}, {"1I:1:12", "2I:2:3"})},
        // Another array's spare may be named: it then spares both arrays.
        SpareCase{"AnotherArraysSpare", on("a", {"add", "spares=2i:2:3"}), "", 0, withSpares({"2I:2:3"}, {"2I:2:3"})},
        // Naming the array's own spare passes it once.
        SpareCase{"OwnSpareAgain", on("b", {"add", "spares=2i:2:3,1i:1:9"}), "", 0,
                  withSpares({}, {"1I:1:9", "2I:2:3"})},
        SpareCase{"ForcedChangesNothing", on("a", {"add", "spares=1i:1:6", "forced"}), "", 0,
                  withSpares({"1I:1:6"}, {"2I:2:3"})},
        SpareCase{"LogicalDriveTarget",
                  {"ctrl", "slot=4", "ld", "1", "add", "spares=1i:1:6"},
                  "",
                  0,
                  withSpares({"1I:1:6"}, {"2I:2:3"})},
        // Every unassigned drive that is OK and large enough; the failed and the small drive are left
        // out with the warning.
        SpareCase{"AllUnassigned", on("b", {"add", "spares=allunassigned"}),
                  "\n\nWarning: Only those drives which were in an OK state and either\n"
                  "         unassigned or previously designated as a spare were added\n"
                  "         to the array.\n\n",
                  0, withSpares({}, join(join(range("1I:1:", 6, 12), {"2I:2:2"}), {"2I:2:3"}))},
        SpareCase{"ControllerTarget", {"ctrl", "slot=4", "add", "spares=1i:1:6"}, kTargetKind, 1, DriveGroups()},
        SpareCase{"Leftover", on("a", {"add", "spares=1i:1:6", "drivetype=sas"}),
                  leftover("controller slot=4 array A add spares=1i:1:6 drivetype=sas", "drivetype"), 1, DriveGroups()},
        SpareCase{"DataDrive", on("a", {"add", "spares=1i:1:1"}), notEligibleSpare("1I:1:1"), 1, DriveGroups()},
        SpareCase{"FailedDrive", on("b", {"add", "spares=2i:2:4"}), notEligibleSpare("2I:2:4"), 1, DriveGroups()},
        SpareCase{"MissingDrive", on("b", {"add", "spares=1i:1:6,1i:3:1"}), notEligibleSpare("1I:3:1"), 1,
                  DriveGroups()},
        // "all" is no word of this command: it names no drive.
        SpareCase{"AllIsNoDrive", on("b", {"add", "spares=all"}),
                  error("Drive all can not be added to the array as a spare. This drive is not an\n"
                        "       existing spare, is not an unassigned drive or is in a state that is\n"
                        "       preventing the operation from completing. Use the \"show\" command to\n"
                        "       check the status of the drive you are attempting to use."),
                  1, DriveGroups()},
        SpareCase{"SmallDrive", on("b", {"add", "spares=2i:2:1"}), kSmallSpare, 1, DriveGroups()},
        // Every named drive is examined and reported; nothing is added.
        SpareCase{"EveryBadDriveReported", on("b", {"add", "spares=2i:2:1,1i:1:6,1i:1:1"}),
                  kSmallSpare + notEligibleSpare("1I:1:1"), 1, DriveGroups()},
        SpareCase{"DescendingRange", on("b", {"add", "spares=1i:1:8-1i:1:6"}),
                  error("The following drive range must be specified in ascending order:\n       1I:1:8-1I:1:6"), 1,
                  DriveGroups()},
        SpareCase{"TwoDashes", on("b", {"add", "spares=1i:1:6-1i:1:7-1i:1:8"}),
                  error("Invalid physical drive syntax: 1I:1:6-1I:1:7-1I:1:8"), 1, DriveGroups()},
        SpareCase{"SwitchBayRange", on("b", {"add", "spares=5-9"}),
                  error("For SwitchBay:PortId:Bay configurations, the beginning and ending\n"
                        "       SwitchBay number must be the same: "),
                  1, DriveGroups()}),
    [](const ::testing::TestParamInfo<SpareCase>& info) { return std::string(info.param.name); });

// A move's spares are checked, on the drives it moves onto, before the move is sent: a refused
// spare leaves the array on its drives with its spare.
INSTANTIATE_TEST_SUITE_P(
    MoveWithSpares, SpareOutcome,
    ::testing::Values(
        SpareCase{"SmallDrive", on("b", {"modify", "drives=1i:1:6,1i:1:7,1i:1:8", "spares=2i:2:1"}), kSmallSpare, 1,
                  DriveGroups()},
        SpareCase{"FailedDrive", on("b", {"modify", "drives=1i:1:6,1i:1:7,1i:1:8", "spares=2i:2:4"}),
                  notEligibleSpare("2I:2:4"), 1, DriveGroups()},
        // A drive the array is to move onto cannot be its spare too.
        SpareCase{"DriveMovedOnto", on("b", {"modify", "drives=1i:1:6,1i:1:7,1i:1:8", "spares=1i:1:8"}),
                  notEligibleSpare("1I:1:8"), 1, DriveGroups()},
        SpareCase{"EveryBadDriveReported",
                  on("b", {"modify", "drives=1i:1:6,1i:1:7,1i:1:8", "spares=2i:2:1,1i:1:9,2i:2:4"}),
                  kSmallSpare + notEligibleSpare("2I:2:4"), 1, DriveGroups()},
        SpareCase{"Leftover", on("b", {"modify", "drives=1i:1:6,1i:1:7,1i:1:8", "spares=1i:1:9", "raid=5"}),
                  leftover("controller slot=4 array B modify drives=1i:1:6,1i:1:7,1i:1:8 spares=1i:1:9 raid=5", "raid"),
                  1, DriveGroups()}),
    [](const ::testing::TestParamInfo<SpareCase>& info) { return std::string(info.param.name); });

const std::string kRemoveUsage = error(
    "Expecting \"<target> remove drives=#:#,#:#,...\n"
    "       [modifyparitygroups=yes|no]\"\n"
    "          \"<target> remove\n"
    "       spares=#:#,#:#,...|all\"");

INSTANTIATE_TEST_SUITE_P(
    RemoveSpares, SpareOutcome,
    ::testing::Values(
        SpareCase{"TheSpare", on("b", {"remove", "spares=2i:2:3"}), "", 0, withSpares({}, {})},
        SpareCase{"All", on("b", {"remove", "spares=all"}), "", 0, withSpares({}, {})},
        // A range says nothing about the drives in it that are no spares of the array.
        SpareCase{"RangeOverOtherDrives", on("b", {"remove", "spares=2i:2:1-2i:2:9"}), "", 0, withSpares({}, {})},
        SpareCase{
            "LogicalDriveTarget", {"ctrl", "slot=4", "ld", "6", "remove", "spares=2i:2:3"}, "", 0, withSpares({}, {})},
        SpareCase{"NotASpare", on("b", {"remove", "spares=1i:1:6"}), error("This array does not contain spare 1I:1:6"),
                  1, DriveGroups()},
        // One drive that is no spare keeps every spare in place.
        SpareCase{"OneNotASpare", on("b", {"remove", "spares=2i:2:3,1i:1:20"}),
                  error("This array does not contain spare 1I:1:20"), 1, DriveGroups()},
        // Every named drive is judged: each one that is no spare is told.
        SpareCase{
            "TwoNotSpares", on("b", {"remove", "spares=1i:1:6,2i:2:3,1i:1:20"}),
            error("This array does not contain spare 1I:1:6") + error("This array does not contain spare 1I:1:20"), 1,
            DriveGroups()},
        SpareCase{"NoSpares", on("a", {"remove", "spares=1i:1:6"}), error("No spares found on array A"), 1,
                  DriveGroups()},
        SpareCase{"Forced", on("b", {"remove", "spares=2i:2:3", "forced"}),
                  leftover("controller slot=4 array B remove spares=2i:2:3 forced", "forced"), 1, DriveGroups()},
        // The leftover, the usage and the target kind are all reported.
        SpareCase{"EveryCheckReports",
                  {"ctrl", "slot=4", "remove", "drivetype=sas"},
                  leftover("controller slot=4 remove drivetype=sas", "drivetype") + kRemoveUsage + kTargetKind,
                  1,
                  DriveGroups()},
        SpareCase{"Usage", on("b", {"remove", "forced"}),
                  leftover("controller slot=4 array B remove forced", "forced") + kRemoveUsage, 1, DriveGroups()},
        SpareCase{"ControllerTarget", {"ctrl", "slot=4", "remove", "spares=2i:2:3"}, kTargetKind, 1, DriveGroups()},
        // A first word naming drives makes the line a shrink: array B's RAID 5 logical drives keep
        // all three of its drives, so no shrink is offered; nothing changes.
        SpareCase{"DrivesFirst", on("b", {"remove", "drives=1i:1:5"}),
                  error("This operation is not supported with the current configuration. Use the \n"
                        "       \"show\" command on devices to show additional details about the\n"
                        "       configuration."),
                  1, DriveGroups()}),
    [](const ::testing::TestParamInfo<SpareCase>& info) { return std::string(info.param.name); });

// The spares of array B after an add as the next run lists them, then a removal of one of them.
TEST_F(AddRemove, SparesAddedInOneRunAreRemovedInTheNext) {
    expectRun(kTopology, on("b", {"add", "spares=1i:1:9-1i:1:10"}), "");
    expectRun(kTopology, on("b", {"remove", "spares=1i:1:9,2i:2:3"}), "");
    EXPECT_EQ(drives(), withSpares({}, {"1I:1:10"}).listing());
}

// With every array selected each keeps its own spares and gains the named drive; none gets another
// array's spares.
TEST_F(AddRemove, EachSelectedArrayGainsTheSpareBesideItsOwn) {
    expectRun(kTopology, on("a", {"add", "spares=1i:1:7"}), "");
    expectRun(kTopology, {"ctrl", "slot=4", "array", "all", "add", "spares=1i:1:6"}, "");
    EXPECT_EQ(drives(), withSpares({"1I:1:6", "1I:1:7"}, {"1I:1:6", "2I:2:3"}).listing());
}

// The controller refuses the spare record: the error, exit status 1, and the spares as they were.
TEST_F(AddRemove, ARefusedSpareWriteIsReportedAndNothingChanges) {
    ASSERT_EQ(drives(), DriveGroups().listing());
    kdxtest::runSimTool(m_setup, "fault bmic 81 1 command=4");
    expectRun(kTopology, on("b", {"add", "spares=1i:1:6"}),
              error("One or more drives could not be added as spares because either they are \n"
                    "       in a bad state or are too small for the targeted array. Check the status\n"
                    "       of the drives and make sure that the size of each spare specified is\n"
                    "       greater than or equal to the smallest physical drive on the array."),
              1);
    EXPECT_EQ(drives(), DriveGroups().listing());
    kdxtest::runSimTool(m_setup, "fault bmic 81 1 command=4");
    expectRun(kTopology, on("b", {"remove", "spares=2i:2:3"}), kdxtest::operationFailed(), 1);
    EXPECT_EQ(drives(), DriveGroups().listing());
}

// The logical drives of the controller, after as many reads as the controller needs to finish a
// transformation (each read carries it on); the listing that no longer shows it.
std::string settledLogicalDrives(AddRemove& test, std::string first) {
    std::string listing = first;
    for (int read = 0; read < 40 && listing.find("Transforming") != std::string::npos; ++read)
        listing = test.logicalDrivesNow();
    return listing;
}

std::string notUnassigned(const std::string& drive) {
    return error("Drive " + drive +
                 "  could not be added to the array because it is not an\n"
                 "       existing unassigned drive.");
}

const std::string kNoDrivesToAdd = error(
    "There are no unassigned physical drives of the desired size currently\n"
    "       available for array expansion.");
const char kExpandTypes[] = "\nAvailable options are:\n   no (default value)\n\n";

struct ExpandCheck {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
    std::string output;
    int status;
};

void PrintTo(const ExpandCheck& c, std::ostream* os) { *os << c.name; }

class ExpandRefusal : public AddRemove, public ::testing::WithParamInterface<ExpandCheck> {};

// Every check, query and declined question ends the command with the configuration as it was and
// no write sent.
TEST_P(ExpandRefusal, ChangesNothing) {
    const ExpandCheck& c = GetParam();
    const kdxtest::CliRun result = answer(c.arguments, c.input);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(drives(), DriveGroups().listing());
    EXPECT_EQ(logicalDrives(), kdxtest::seededListing());
}

const char kMirrorQuestion[] =
    "\nWarning: An even number of physical drives is required for this array because\n"
    "         it has one or more logical drives with a fault tolerance of RAID 1+0. \n"
    "         However, you can migrate all RAID 1+0 logical drives on this array to \n"
    "         the highest available fault tolerance. Would you like to migrate all\n"
    "         RAID 1+0 logical drives to the highest available fault tolerance?\n"
    "         (y/n) \n";

INSTANTIATE_TEST_SUITE_P(
    Checks, ExpandRefusal,
    ::testing::Values(
        ExpandCheck{"SparesAfterDrives", on("b", {"add", "drives=1i:1:6", "spares=1i:1:7"}), "",
                    leftover("controller slot=4 array B add drives=1i:1:6 spares=1i:1:7", "spares"), 1},
        ExpandCheck{"Nothing", on("b", {"add"}), "", kAddUsage, 1},
        ExpandCheck{"ForcedAlone", on("b", {"add", "forced"}), "", kAddUsage, 1},
        ExpandCheck{"ControllerTarget", {"ctrl", "slot=4", "add", "drives=1i:1:6"}, "", kTargetKind, 1},
        ExpandCheck{"TwoArrays",
                    {"ctrl", "slot=4", "array", "all", "add", "drives=1i:1:6"},
                    "",
                    error("You cannot add drives to more than one logicaldrive or array."),
                    1},
        ExpandCheck{"AnotherArraysDataDrive", on("b", {"add", "drives=1i:1:1"}), "", notUnassigned("1I:1:1"), 1},
        ExpandCheck{"ASpare", on("b", {"add", "drives=2i:2:3"}), "", notUnassigned("2I:2:3"), 1},
        // The first drive refused ends the list: the later ones are not judged.
        ExpandCheck{"OnlyTheFirstRefusalIsTold", on("b", {"add", "drives=1i:1:1,2i:2:3"}), "", notUnassigned("1I:1:1"),
                    1},
        ExpandCheck{"MissingDrive", on("b", {"add", "drives=1i:1:6,1i:1:20"}), "",
                    error("Drive 1I:1:20  could not be added to the array because it is not an\n"
                          "       existing unassigned drive."),
                    1},
        ExpandCheck{"SmallDrive", on("b", {"add", "drives=2i:2:1"}), "",
                    error("Drive 2I:2:1 can not be added to the array. Make sure that the size of\n"
                          "       each drive specified is greater than or equal to the smallest physical\n"
                          "       drive on the array."),
                    1},
        // A range that names only drives that do not fit adds nothing.
        ExpandCheck{"RangeOfNothingThatFits", on("b", {"add", "drives=2i:2:1-2i:2:1,1i:1:1-1i:1:5"}), "",
                    kNoDrivesToAdd, 1},
        ExpandCheck{"TypeAlone", on("b", {"add", "modifyparitygroups=no"}), "", kNoDrivesToAdd, 1},
        ExpandCheck{"TypeQuery", on("b", {"add", "modifyparitygroups=?"}), "", kExpandTypes, 0},
        ExpandCheck{"TypeOutsideTheTable", on("b", {"add", "drives=1i:1:6", "modifyparitygroups=maybe"}), "",
                    kExpandTypes, 0},
        // Adding parity groups needs a logical drive of several groups: refused, with what is offered.
        ExpandCheck{
            "TypeNotOffered", on("b", {"add", "drives=1i:1:6", "modifyparitygroups=yes"}), "",
            "\nError: \"modifyparitygroups=yes\" is not a valid option for array B\n" + std::string(kExpandTypes), 1},
        ExpandCheck{"DescendingRange", on("b", {"add", "drives=1i:1:8-1i:1:6"}), "",
                    error("The following drive range must be specified in ascending order:\n       1I:1:8-1I:1:6"), 1},
        // An odd count on the array of a RAID 1 logical drive asks first; only y or Y goes on.
        ExpandCheck{"MirrorQuestionNo", on("a", {"add", "drives=1i:1:6"}), "n\n", kMirrorQuestion, 0},
        ExpandCheck{"MirrorQuestionYesWord", on("a", {"add", "drives=1i:1:6"}), "yes\n", kMirrorQuestion, 0},
        ExpandCheck{"MirrorQuestionEndOfInput", on("a", {"add", "drives=1i:1:6-1i:1:8"}), "", kMirrorQuestion, 0}),
    [](const ::testing::TestParamInfo<ExpandCheck>& info) { return std::string(info.param.name); });

// Array B (two RAID 5 logical drives on three drives) takes 1I:1:6: its logical drives are laid
// over four drives while the next reads go on, and then show as before. The drives keep their last
// 16 blocks for the configuration, so each gives 585,871,948 blocks; the logical drives take
// 408,000,000 / 3 + 204,000,000 / 3 = 204,000,000 of them, and the unused (585,871,948 - 204,000,000)
// x 4 = 1,527,487,792 blocks are 745,843.6 MB.
TEST_F(AddRemove, ExpandingLaysTheLogicalDrivesOverTheNewDrive) {
    expectRun(kTopology, on("b", {"add", "drives=1i:1:6"}), "");
    const std::string during = logicalDrives();
    EXPECT_NE(during.find("      logicaldrive 6 (194.5 GB, RAID 5, Transforming"), std::string::npos) << during;
    EXPECT_EQ(settledLogicalDrives(*this, during), kdxtest::seededListing());
    EXPECT_EQ(arrays(),
              "\nKDX Weskil 60 in Slot 4\n\n"
              "   array A (SAS, Unused Space: 372922 MB)\n"
              "   array B (SAS, Unused Space: 745844 MB)\n\n");
    DriveGroups after;
    after.bData.push_back("1I:1:6");
    EXPECT_EQ(drives(), after.listing());
}

// In one console, a refused expand leaves none of the drives it had accepted to the next one.
TEST_F(AddRemove, ARefusedExpandLeavesNothingForTheNextInTheConsole) {
    const kdxtest::CliRun console = answer({},
                                           "ctrl slot=4 array b add drives=1i:1:6,1i:1:1\n"
                                           "ctrl slot=4 array b add drives=1i:1:7\n"
                                           "exit\n");
    EXPECT_NE(console.out.find(notUnassigned("1I:1:1")), std::string::npos) << console.out;
    EXPECT_EQ(console.status, 0);
    EXPECT_EQ(settledLogicalDrives(*this, logicalDrives()), kdxtest::seededListing());
    DriveGroups after;
    after.bData.push_back("1I:1:7");
    EXPECT_EQ(drives(), after.listing());
}

// Two drives keep array A's RAID 1 logical drive mirrored, now as RAID 1+0 over four drives:
// 204,000,000 / 2 blocks each, (585,871,948 - 102,000,000) x 4 blocks unused, 945,062.4 MB.
TEST_F(AddRemove, TwoDrivesMakeTheMirrorARaid10WithoutAsking) {
    expectRun(kTopology, on("a", {"add", "drives=1i:1:11-1i:1:12"}), "");
    EXPECT_EQ(settledLogicalDrives(*this, logicalDrives()),
              kdxtest::ldListing({{"A", {"1 (97.3 GB, RAID 1+0, OK)"}},
                                  {"B", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"}}}));
    EXPECT_EQ(arrays(),
              "\nKDX Weskil 60 in Slot 4\n\n"
              "   array A (SAS, Unused Space: 945062 MB)\n"
              "   array B (SAS, Unused Space: 409969 MB)\n\n");
    DriveGroups after;
    after.aData = {"1I:1:1", "1I:1:2", "1I:1:11", "1I:1:12"};
    EXPECT_EQ(drives(), after.listing());
}

struct OddCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
    std::string output;
};

void PrintTo(const OddCase& c, std::ostream* os) { *os << c.name; }

class OddMirrorExpand : public AddRemove, public ::testing::WithParamInterface<OddCase> {};

// Confirmed, or forced, one drive more turns the three-drive mirror into RAID 5.
TEST_P(OddMirrorExpand, TurnsTheMirrorIntoRaid5) {
    const OddCase& c = GetParam();
    const kdxtest::CliRun result = answer(c.arguments, c.input);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(settledLogicalDrives(*this, logicalDrives()),
              kdxtest::ldListing({{"A", {"1 (97.3 GB, RAID 5, OK)"}},
                                  {"B", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"}}}));
    DriveGroups after;
    after.aData = {"1I:1:1", "1I:1:2", "1I:1:6"};
    EXPECT_EQ(drives(), after.listing());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OddMirrorExpand,
    ::testing::Values(
        OddCase{"Yes", on("a", {"add", "drives=1i:1:6"}), "y\n", kMirrorQuestion},
        OddCase{"UpperYes", on("a", {"add", "drives=1i:1:6"}), "Y\n", kMirrorQuestion},
        OddCase{"Forced", on("a", {"add", "drives=1i:1:6", "forced"}), "", ""},
        // The logical drive names its array.
        OddCase{"LogicalDriveTarget", {"ctrl", "slot=4", "ld", "1", "add", "drives=1i:1:6", "forced"}, "", ""}),
    [](const ::testing::TestParamInfo<OddCase>& info) { return std::string(info.param.name); });

const char kReplaceQuestion[] =
    "\nWarning: The \"spares=\" keyword may be used to designate drives you wish to be\n"
    "         added or preserved as spares, otherwise spare drives originally added \n"
    "         to this array will be removed.\n"
    "         \n"
    "         Continue? (y/n) \n";
const std::string kUnassignedOnly = error("Please select unassigned drives only.");
const std::string kQueryNamesNoSpare = error(
    "Drive ? can not be added to the array as a spare. This drive is not an\n"
    "       existing spare, is not an unassigned drive or is in a state that is\n"
    "       preventing the operation from completing. Use the \"show\" command to\n"
    "       check the status of the drive you are attempting to use.");

INSTANTIATE_TEST_SUITE_P(
    ModifyChecks, ExpandRefusal,
    ::testing::Values(
        ExpandCheck{"ReplaceDeclined", on("b", {"modify", "drives=1i:1:6-1i:1:8"}), "n\n", kReplaceQuestion, 0},
        ExpandCheck{"ReplaceAnsweredYes", on("b", {"modify", "drives=1i:1:6-1i:1:8"}), "yes\n", kReplaceQuestion, 0},
        ExpandCheck{"ReplaceEndOfInput", on("b", {"modify", "drives=1i:1:6-1i:1:8"}), "", kReplaceQuestion, 0},
        // spares= counts only as the second parameter; elsewhere it is left over, after the question.
        ExpandCheck{
            "SparesNotSecond", on("b", {"modify", "drives=1i:1:6-1i:1:8", "drivetype=sas", "spares=1i:1:9"}), "y\n",
            kReplaceQuestion +
                leftover("controller slot=4 array B modify drives=1i:1:6-1i:1:8 drivetype=sas spares=1i:1:9", "spares"),
            1},
        ExpandCheck{
            "ReplaceForced", on("b", {"modify", "drives=1i:1:6-1i:1:8", "forced"}), "y\n",
            kReplaceQuestion + leftover("controller slot=4 array B modify drives=1i:1:6-1i:1:8 forced", "forced"), 1},
        ExpandCheck{"ReplaceOnALogicalDrive",
                    {"ctrl", "slot=4", "ld", "6", "modify", "drives=1i:1:6-1i:1:8", "spares=none"},
                    "",
                    error("The specified target must be an array."),
                    1},
        // Every array would move onto the same drives.
        ExpandCheck{"ReplaceTwoArrays",
                    {"ctrl", "slot=4", "array", "all", "modify", "drives=1i:1:6-1i:1:8", "spares=none"},
                    "",
                    error("Must specify only one device for this operation."),
                    1},
        ExpandCheck{"ReplaceOntoArrayDrives", on("b", {"modify", "drives=1i:1:1-1i:1:3", "spares=none"}), "",
                    kUnassignedOnly, 1},
        ExpandCheck{"ReplaceOntoADataDrive", on("b", {"modify", "drives=1i:1:1,1i:1:6,1i:1:7", "spares=none"}), "",
                    kUnassignedOnly, 1},
        ExpandCheck{"ReplaceOntoAMissingDrive", on("b", {"modify", "drives=1i:1:6,1i:1:7,1i:1:20", "spares=none"}), "",
                    error("Cannot create array. Cannot add physical drive 1I:1:20") + kUnassignedOnly, 1},
        ExpandCheck{"ReplaceQuery", on("b", {"modify", "drives=?", "spares=none"}), "",
                    error("Cannot create array. Cannot add physical drive ?") + kUnassignedOnly, 1},
        // Two drives cannot hold what three held: no replacement is offered, and the array made for
        // it is gone again.
        ExpandCheck{"ReplaceOntoTooFewDrives", on("b", {"modify", "drives=1i:1:6-1i:1:7", "spares=none"}), "",
                    kNotSupported, 1},
        ExpandCheck{"SparesQuery", on("b", {"modify", "spares=?"}), "", kQueryNamesNoSpare, 1},
        ExpandCheck{"AddSparesQuery", on("b", {"add", "spares=?"}), "", kQueryNamesNoSpare, 1},
        ExpandCheck{"AddDrivesQuery", on("b", {"add", "drives=?"}), "",
                    error("Drive ?  could not be added to the array because it is not an existing\n"
                          "       unassigned drive."),
                    1},
        ExpandCheck{"SparesNotEligible", on("b", {"modify", "spares=1i:1:1"}), "", notEligibleSpare("1I:1:1"), 1},
        ExpandCheck{"SparesNoneWithoutSpares", on("a", {"modify", "spares=none"}), "",
                    error("No spares found on array A"), 1}),
    [](const ::testing::TestParamInfo<ExpandCheck>& info) { return std::string(info.param.name); });

struct ReplaceCase {
    const char* name;
    std::vector<std::string> words;
    const char* input;
    std::string output;
    std::vector<std::string> spares;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ArrayReplacement : public AddRemove, public ::testing::WithParamInterface<ReplaceCase> {};

// Array B moves onto 1I:1:6-1I:1:8 while the next reads go on; its logical drives and unused space
// end as before, its old drives unassigned, and its spares those the line names (none without).
TEST_P(ArrayReplacement, MovesTheArrayOntoTheNewDrives) {
    const ReplaceCase& c = GetParam();
    const kdxtest::CliRun result = answer(on("b", c.words), c.input);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(settledLogicalDrives(*this, logicalDrives()), kdxtest::seededListing());
    DriveGroups after;
    after.bData = {"1I:1:6", "1I:1:7", "1I:1:8"};
    after.bSpares = c.spares;
    EXPECT_EQ(drives(), after.listing());
    EXPECT_EQ(arrays(),
              "\nKDX Weskil 60 in Slot 4\n\n"
              "   array A (SAS, Unused Space: 372922 MB)\n"
              "   array B (SAS, Unused Space: 409969 MB)\n\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ArrayReplacement,
    ::testing::Values(
        ReplaceCase{
            "WithSpares", {"modify", "drives=1i:1:6-1i:1:8", "spares=1i:1:9-1i:1:10"}, "", "", {"1I:1:9", "1I:1:10"}},
        ReplaceCase{"SparesNone", {"modify", "drives=1i:1:6,1i:1:7,1i:1:8", "spares=none"}, "", "", {}},
        ReplaceCase{"AskedAndConfirmed", {"modify", "drives=1i:1:6-1i:1:8"}, "Y\n", kReplaceQuestion, {}},
        ReplaceCase{"OfTheRightType", {"modify", "drives=1i:1:6-1i:1:8", "spares=none", "drivetype=sas"}, "", "", {}}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// The controller refuses the new layout: the error, exit status 1, the array where it was and the
// array made for the move gone again.
TEST_F(AddRemove, ARefusedReplacementLeavesNoNewArray) {
    ASSERT_EQ(drives(), DriveGroups().listing());
    kdxtest::runSimTool(m_setup, "fault bmic 84 1 command=4");
    expectRun(kTopology, on("b", {"modify", "drives=1i:1:6-1i:1:8", "spares=none"}), kdxtest::operationFailed(), 1);
    EXPECT_EQ(logicalDrives(), kdxtest::seededListing());
    EXPECT_EQ(drives(), DriveGroups().listing());
    EXPECT_EQ(arrays(),
              "\nKDX Weskil 60 in Slot 4\n\n"
              "   array A (SAS, Unused Space: 372922 MB)\n"
              "   array B (SAS, Unused Space: 409969 MB)\n\n");
}

// modify spares= makes the named drives the whole spare set; none takes every spare away.
TEST_F(AddRemove, ModifySparesSetsTheWholeSpareSet) {
    expectRun(kTopology, on("b", {"modify", "spares=1i:1:9,1i:1:10"}), "");
    EXPECT_EQ(drives(), withSpares({}, {"1I:1:9", "1I:1:10"}).listing());
    expectRun(kTopology, on("b", {"modify", "spares=none"}), "");
    EXPECT_EQ(drives(), withSpares({}, {}).listing());
}

// The ways a controller reply can fail: refused, a library failure, cut short, garbage.
const char* const kReplyFaults[] = {"command=4", "status=0x80000001", "reply=short length=4", "reply=garbage"};

// Each of array B's two logical drives carries its spares, so a spare change writes twice.
std::vector<std::string> spareWrites(const std::vector<std::string>& writes) {
    std::vector<std::string> found;
    for (const std::string& write : writes)
        if (write.find(" op=0x51 ") != std::string::npos) found.push_back(write);
    return found;
}

// The identify of the spare 2I:2:3 (drive number 14) fails: that says nothing about the spare, so
// nothing asks about a failed spare, a change that would pass it on as a spare to keep writes
// nothing, and a new spare set that leaves it out is written as asked.
TEST_F(AddRemove, ASpareWhoseIdentifyFailedIsNeitherAskedAboutNorDropped) {
    const std::string identify = "fault bmic 0x15 1 detail=" + std::to_string(14u << 24) + " ";
    for (const char* fault : kReplyFaults) {
        SCOPED_TRACE(fault);
        TearDown();
        SetUp();
        ASSERT_EQ(drives(), DriveGroups().listing());
        kdxtest::runSimTool(m_setup, identify + fault);
        const kdxtest::CliRun added = answer(on("b", {"add", "spares=1i:1:8", "forced"}), "y\n");
        EXPECT_EQ(added.out, kdxtest::operationFailed());
        EXPECT_EQ(added.status, 1);
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(drives(), DriveGroups().listing());

        expectRun(kTopology, on("b", {"add", "spares=1i:1:8"}), "");
        kdxtest::runSimTool(m_setup, identify + fault);
        const kdxtest::CliRun removed = answer(on("b", {"remove", "spares=1i:1:8"}), "y\n");
        EXPECT_EQ(removed.out, kdxtest::operationFailed());
        EXPECT_EQ(removed.status, 1);
        EXPECT_EQ(spareWrites(writes()).size(), 2u) << "the add's alone";
        EXPECT_EQ(drives(), withSpares({}, {"1I:1:8", "2I:2:3"}).listing());

        // A new spare set keeps no present spare: it is written without a question.
        kdxtest::runSimTool(m_setup, identify + fault);
        expectRun(kTopology, on("b", {"modify", "spares=1i:1:9"}), "");
        EXPECT_EQ(drives(), withSpares({}, {"1I:1:9"}).listing());
    }
}

// The enclosure reply that places box 2 (box index 1) fails, so its drives, the spare 2I:2:3 among
// them, are not found: an add, which keeps the present spares, writes nothing.
TEST_F(AddRemove, AnAddWritesNothingWhileTheBoxOfASpareWasNotRead) {
    for (const char* fault : kReplyFaults) {
        SCOPED_TRACE(fault);
        TearDown();
        SetUp();
        ASSERT_EQ(drives(), DriveGroups().listing());
        kdxtest::runSimTool(m_setup, std::string("fault bmic 0x65 1 detail=1 ") + fault);
        expectRun(kTopology, on("b", {"add", "spares=1i:1:8"}), kdxtest::operationFailed(), 1);
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(drives(), DriveGroups().listing());
    }
}

struct PartialSpareCase {
    const char* name;
    std::vector<std::string> words;
    // What the error says was done, wrapped as printed.
    std::string completed;
    DriveGroups after;
};

void PrintTo(const PartialSpareCase& c, std::ostream* os) { *os << c.name; }

class PartialSpareWrite : public AddRemove, public ::testing::WithParamInterface<PartialSpareCase> {};

// The controller takes the first logical drive's spares and refuses the second's: the spares of
// array B have changed, and the error says how.
TEST_P(PartialSpareWrite, SaysWhatTheControllerTook) {
    const PartialSpareCase& c = GetParam();
    ASSERT_EQ(drives(), DriveGroups().listing());
    faultAfter("0x51", 1, "command=4");
    expectRun(kTopology, on("b", c.words), kdxtest::stoppedAfterLines(c.completed), 1);
    EXPECT_EQ(drives(), c.after.listing());
}

INSTANTIATE_TEST_SUITE_P(
    SecondRecordRefused, PartialSpareWrite,
    ::testing::Values(
        PartialSpareCase{"Add",
                         {"add", "spares=1i:1:8"},
                         "       Completed before the failure: physicaldrive 1I:1:8 was added to the\n"
                         "       spares of array B.",
                         withSpares({}, {"1I:1:8", "2I:2:3"})},
        PartialSpareCase{"Remove",
                         {"remove", "spares=2i:2:3"},
                         "       Completed before the failure: physicaldrive 2I:2:3 was removed from the \n"
                         "       spares of array B.",
                         withSpares({}, {})},
        PartialSpareCase{"ModifySpares",
                         {"modify", "spares=1i:1:9"},
                         "       Completed before the failure: physicaldrive 1I:1:9 was added to the\n"
                         "       spares of array B; physicaldrive 2I:2:3 was removed from the spares of\n"
                         "       array B.",
                         withSpares({}, {"1I:1:9"})},
        PartialSpareCase{"ModifySparesNone",
                         {"modify", "spares=none"},
                         "       Completed before the failure: physicaldrive 2I:2:3 was removed from the \n"
                         "       spares of array B.",
                         withSpares({}, {})}),
    [](const ::testing::TestParamInfo<PartialSpareCase>& info) { return std::string(info.param.name); });

const std::vector<std::string> kMoveWords = {"modify", "drives=1i:1:8,1i:1:9,1i:1:10", "spares=1i:1:11"};

// Array B as the move leaves it: on 1I:1:8-1I:1:10 with the spare 1I:1:11.
DriveGroups moved() {
    DriveGroups after;
    after.bData = {"1I:1:8", "1I:1:9", "1I:1:10"};
    after.bSpares = {"1I:1:11"};
    return after;
}

// Until both of array B's logical drives have moved, the array lies across its old drives and the
// new: when the controller refuses the second one's layout, or its record cannot be read first,
// the move asks for what is left once more and ends as a move that met no fault.
TEST_F(AddRemove, AMoveThatStopsAfterItsFirstDriveIsFinished) {
    const int sensesBeforeTheMove = readsBeforeFirstWrite(on("b", kMoveWords), "0x50");
    ASSERT_GE(sensesBeforeTheMove, 0);
    std::vector<std::pair<std::string, std::string>> faults;
    for (const char* fault : {"command=4", "status=0x80000001"}) faults.push_back({"0x54", fault});
    for (const char* fault : kReplyFaults) faults.push_back({"0x50", fault});
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.first + " " + fault.second);
        TearDown();
        SetUp();
        ASSERT_EQ(drives(), DriveGroups().listing());
        faultAfter(fault.first, fault.first == "0x54" ? 1 : sensesBeforeTheMove, fault.second);
        expectRun(kTopology, on("b", kMoveWords), "");
        EXPECT_EQ(settledLogicalDrives(*this, logicalDrives()), kdxtest::seededListing());
        EXPECT_EQ(drives(), moved().listing());
    }
}

// The controller refuses the second logical drive's layout twice: the first one is on its way to
// the new drives, the second stays, and the spare the move dropped is gone; the error says so.
TEST_F(AddRemove, AMoveRefusedAgainSaysWhatItHadDone) {
    ASSERT_EQ(drives(), DriveGroups().listing());
    faultAfter("0x54", 1, "command=4");
    kdxtest::runSimTool(m_setup, "fault bmic 0x54 1 command=4");
    expectRun(
        kTopology, on("b", kMoveWords),
        kdxtest::stoppedAfterLines("       Completed before the failure: logicaldrive 6 was changed; physicaldrive \n"
                                   "       2I:2:3 was removed from the spares of array B."),
        1);
}

// The move is done and the controller refuses the second record of the new spares: the error says
// that both logical drives moved, the new spare joined and the old one left.
TEST_F(AddRemove, AMoveWhoseSparesFailSaysTheMoveWasDone) {
    ASSERT_EQ(drives(), DriveGroups().listing());
    faultAfter("0x51", 1, "command=4");
    expectRun(
        kTopology, on("b", kMoveWords),
        kdxtest::stoppedAfterLines("       Completed before the failure: logicaldrives 6 and 10 were changed;\n"
                                   "       physicaldrive 1I:1:11 was added to the spares of array B; physicaldrive \n"
                                   "       2I:2:3 was removed from the spares of array B."),
        1);
    EXPECT_EQ(settledLogicalDrives(*this, logicalDrives()), kdxtest::seededListing());
    EXPECT_EQ(drives(), moved().listing());
}

// The move is done and the spares' first read of array B's record fails, so no spare is written:
// the error says the move was done, never that the drives named could not be spares.
TEST_F(AddRemove, AMoveWhoseSparesCouldNotBeReadSaysTheMoveWasDone) {
    const int sensesBeforeTheMove = readsBeforeFirstWrite(on("b", kMoveWords), "0x50");
    ASSERT_GE(sensesBeforeTheMove, 0);
    // The second logical drive's move reads its record once more before writing it.
    const int sensesBeforeTheSpares = sensesBeforeTheMove + 1;
    DriveGroups movedWithoutSpares = moved();
    movedWithoutSpares.bSpares.clear();
    for (const char* fault : kReplyFaults) {
        SCOPED_TRACE(fault);
        TearDown();
        SetUp();
        ASSERT_EQ(drives(), DriveGroups().listing());
        faultAfter("0x50", sensesBeforeTheSpares, fault);
        expectRun(
            kTopology, on("b", kMoveWords),
            kdxtest::stoppedAfterLines("       Completed before the failure: logicaldrives 6 and 10 were changed;\n"
                                       "       physicaldrive 2I:2:3 was removed from the spares of array B."),
            1);
        EXPECT_EQ(settledLogicalDrives(*this, logicalDrives()), kdxtest::seededListing());
        EXPECT_EQ(drives(), movedWithoutSpares.listing());
    }
}

// The console's lines share one reading of the controller: a move whose spare was refused leaves
// no array made for it behind, so the next line lists two arrays and moves onto the same drives.
TEST_F(AddRemove, AConsoleMoveWhoseSpareIsRefusedLeavesNothingForTheNextLine) {
    const kdxtest::CliRun session =
        answer({},
               "ctrl slot=4 array b modify drives=1i:1:6,1i:1:7,1i:1:8 spares=2i:2:1\n"
               "ctrl slot=4 array all show\n"
               "ctrl slot=4 array b modify drives=1i:1:6,1i:1:7,1i:1:8 spares=1i:1:9\nexit\n");
    EXPECT_EQ(session.out, std::string(kdxtest::kConsoleBanner) + "=> " + kSmallSpare +
                               "=> \nKDX Weskil 60 in Slot 4\n\n"
                               "   array A (SAS, Unused Space: 372922 MB)\n"
                               "   array B (SAS, Unused Space: 409969 MB)\n\n"
                               "=> => ");
    EXPECT_EQ(settledLogicalDrives(*this, logicalDrives()), kdxtest::seededListing());
    DriveGroups after;
    after.bData = {"1I:1:6", "1I:1:7", "1I:1:8"};
    after.bSpares = {"1I:1:9"};
    EXPECT_EQ(drives(), after.listing());
}

// A RAID 50 logical drive of two parity groups (on 1I:1:6-1I:1:11, which becomes array B) grows by
// one drive per group: one drive is refused with the step, two are taken.
TEST_F(AddRemove, AParityGroupedArrayGrowsByWholeSteps) {
    expectRun(kTopology,
              {"ctrl", "slot=4", "create", "type=logicaldrive", "drives=1i:1:6-1i:1:11", "raid=50", "size=10000"},
              "\nWarning: Creation of this logical drive has caused array letters to become\n         renamed.\n\n");
    const std::string created = kdxtest::ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}},
                                                    {"B", {"2 (9.8 GB, RAID 50, OK)"}},
                                                    {"C", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"}}});
    ASSERT_EQ(logicalDrives(), created);
    expectRun(kTopology, on("b", {"add", "drives=1i:1:12"}),
              error("To expand this array the number of physical drives added must be a\n       multiple of 2."), 1);
    expectRun(kTopology, on("b", {"add", "modifyparitygroups=no", "drives=1i:1:12,2i:2:2"}), "");
    EXPECT_EQ(settledLogicalDrives(*this, logicalDrives()), created);
    const std::string listing = drives();
    const std::string arrayB =
        listing.substr(listing.find("   array B"), listing.find("   array C") - listing.find("   array B"));
    EXPECT_EQ(arrayB, "   array B\n\n" + pdLine("1I:1:6") + pdLine("1I:1:7") + pdLine("1I:1:8") + pdLine("1I:1:9") +
                          pdLine("1I:1:10") + pdLine("1I:1:11") + pdLine("1I:1:12") + pdLine("2I:2:2") + "\n");
}

// The controller refuses the new layout: the error, exit status 1, and the array as it was.
TEST_F(AddRemove, ARefusedExpandIsReportedAndNothingChanges) {
    ASSERT_EQ(drives(), DriveGroups().listing());
    kdxtest::runSimTool(m_setup, "fault bmic 84 1 command=4");
    expectRun(kTopology, on("b", {"add", "drives=1i:1:6"}), kdxtest::operationFailed(), 1);
    EXPECT_EQ(logicalDrives(), kdxtest::seededListing());
    EXPECT_EQ(drives(), DriveGroups().listing());
}

// Array A of the simulated external storage system (RAID 5 on 1:1-1:3, the spare 1:4, unassigned
// 1:5 and 1:6): its drives hang below the box, not below the controller, and are found there.
class BoxArray : public kdxtest::SimTopologyTest {
protected:
    static constexpr const char* kBox = "storage-system.json";
    std::vector<std::string> onBox(const std::vector<std::string>& words) {
        std::vector<std::string> arguments = {"ctrl", "csn=KDXS00500", "array", "a"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return arguments;
    }
    std::string listing(const char* kind) { return run(kBox, {"ctrl", "csn=KDXS00500", kind, "all", "show"}).out; }
};

std::string boxDrives(const std::vector<std::string>& data, const std::vector<std::string>& spares,
                      const std::vector<std::string>& unassigned) {
    auto line = [](const std::string& bay, bool spare) {
        return "      physicaldrive 1:" + bay + " (box 1:bay " + bay + ", Parallel SCSI, 73.4 GB, OK" +
               (spare ? ", spare" : "") + ")\n";
    };
    std::string text = "\nKDX Voskar 50 Storage in lab array\n\n   array A\n\n";
    for (const std::string& bay : data) text += line(bay, false);
    for (const std::string& bay : spares) text += line(bay, true);
    if (!unassigned.empty()) text += "\n   unassigned\n\n";
    for (const std::string& bay : unassigned) text += line(bay, false);
    return text + "\n";
}

TEST_F(BoxArray, SparesAndExpansionFindTheBoxsDrives) {
    expectRun(kBox, onBox({"add", "spares=1:5"}), "");
    EXPECT_EQ(listing("pd"), boxDrives({"1", "2", "3"}, {"4", "5"}, {"6"}));
    expectRun(kBox, onBox({"remove", "spares=1:4-1:5"}), "");
    EXPECT_EQ(listing("pd"), boxDrives({"1", "2", "3"}, {}, {"4", "5", "6"}));
    expectRun(kBox, onBox({"add", "drives=1:5"}), "");
    std::string logicalDrives = listing("ld");
    for (int read = 0; read < 40 && logicalDrives.find("Transforming") != std::string::npos; ++read)
        logicalDrives = listing("ld");
    EXPECT_EQ(logicalDrives,
              "\nKDX Voskar 50 Storage in lab array\n\n   array A\n\n      logicaldrive 1 (136.7 GB, RAID 5, OK)\n\n");
    EXPECT_EQ(listing("pd"), boxDrives({"1", "2", "3", "5"}, {}, {"4", "6"}));
}

// A topology of its own: array A (RAID 1 on 1I:1:1-1I:1:2) with the failed spare 1I:1:3 and the
// spare 1I:1:4; 1I:1:5, 1I:1:6 and the SATA drive 1I:1:7 unassigned.
class FailedSpare : public kdxtest::ConfigWriteTest {
protected:
    kdxtest::CliRun answered(const std::vector<std::string>& arguments, const std::string& input) {
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/tests/e2e/failed-spare.json";
        m_setup.stateFile = m_directory + "/failed-spare.db";
        return kdxtest::runCli(m_setup, arguments, input);
    }
    std::string listing() { return answered({"ctrl", "slot=4", "pd", "all", "show"}, "").out; }
};

std::string failedSpareListing(const std::vector<std::string>& spares, const std::vector<std::string>& unassigned) {
    std::string text = "\nKDX Weskil 60 in Slot 4\n\n   array A\n\n" + pdLine("1I:1:1") + pdLine("1I:1:2");
    for (const std::string& spare : spares) text += pdLine(spare, true);
    text += "\n   unassigned\n\n";
    for (const std::string& drive : unassigned) text += pdLine(drive);
    text += pdLine("1I:1:7", false, "SATA");
    // 1I:1:3 is the failed drive, wherever it is listed.
    const std::string good = "bay 3, SAS, 299.9 GB, OK";
    text.replace(text.find(good), good.size(), "bay 3, SAS, 299.9 GB, Failed");
    return text + "\n";
}

struct QuestionCase {
    const char* name;
    std::vector<std::string> words;
    const char* input;
    std::vector<std::string> spares;
    std::vector<std::string> unassigned;
    // The answer lets the change go on.
    bool changes;
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class FailedSpareQuestion : public FailedSpare, public ::testing::WithParamInterface<QuestionCase> {};

const char kLeftOutWarning[] =
    "\n\nWarning: Only those drives which were in an OK state and either\n"
    "         unassigned or previously designated as a spare were added\n"
    "         to the array.\n\n";

// Only y or Y goes on; the failed spare then leaves the array with the change. Any other answer,
// or none, changes nothing and sends no write.
TEST_P(FailedSpareQuestion, OnlyYesChangesTheSpares) {
    const QuestionCase& c = GetParam();
    const std::string before = listing();
    ASSERT_EQ(before, failedSpareListing({"1I:1:3", "1I:1:4"}, {"1I:1:5", "1I:1:6"}));
    std::vector<std::string> arguments = {"ctrl", "slot=4", "array", "a"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    const kdxtest::CliRun result = answered(arguments, c.input);
    EXPECT_EQ(result.out,
              (c.words.back() == "spares=allunassigned" ? kLeftOutWarning : "") + std::string(kFailedSparesQuestion));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(listing(), failedSpareListing(c.spares, c.unassigned));
    if (!c.changes) {
        EXPECT_TRUE(writes().empty());
    }
}

// A drive of another interface named alone is refused before anything is asked.
TEST_F(FailedSpare, ADriveOfAnotherInterfaceIsRefused) {
    for (const char* words : {"add spares=1i:1:7", "add drives=1i:1:7", "add spares=1i:1:5,1i:1:7,1i:1:1"}) {
        std::vector<std::string> arguments = {"ctrl", "slot=4", "array", "a"};
        const std::string line = words;
        arguments.push_back(line.substr(0, line.find(' ')));
        arguments.push_back(line.substr(line.find(' ') + 1));
        const kdxtest::CliRun result = answered(arguments, "y\n");
        EXPECT_EQ(result.out, error("Could not add drive 1I:1:7 due to drive mixing.")) << words;
        EXPECT_EQ(result.status, 1) << words;
    }
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(listing(), failedSpareListing({"1I:1:3", "1I:1:4"}, {"1I:1:5", "1I:1:6"}));
}

// Yes to the question of a move: the move is sent, and then the new spare set, without the failed
// spare; array A ends on the new drives with 1I:1:4 its only spare.
TEST_F(FailedSpare, AMoveAnsweredYesMovesTheArrayAndSetsItsSpares) {
    const kdxtest::CliRun result =
        answered({"ctrl", "slot=4", "array", "a", "modify", "drives=1i:1:5,1i:1:6", "spares=1i:1:4"}, "y\n");
    EXPECT_EQ(result.out, kFailedSparesQuestion);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> sent = writes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find(" op=0x54 "), std::string::npos) << "the move first";
    EXPECT_NE(sent[1].find(" op=0x51 "), std::string::npos) << "then the spares";
    std::string after = listing();
    // Each read carries the move on, until the old drives are no longer part of it.
    for (int read = 0; read < 40 && after.find("transient") != std::string::npos; ++read) after = listing();
    EXPECT_EQ(after, "\nKDX Weskil 60 in Slot 4\n\n   array A\n\n" + pdLine("1I:1:5") + pdLine("1I:1:6") +
                         pdLine("1I:1:4", true) + "\n   unassigned\n\n" + pdLine("1I:1:1") + pdLine("1I:1:2") +
                         "      physicaldrive 1I:1:3 (port 1I:box 1:bay 3, SAS, 299.9 GB, Failed)\n" +
                         pdLine("1I:1:7", false, "SATA") + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FailedSpareQuestion,
    ::testing::Values(
        QuestionCase{"AddYes", {"add", "spares=1i:1:5"}, "y\n", {"1I:1:4", "1I:1:5"}, {"1I:1:3", "1I:1:6"}, true},
        QuestionCase{"AddUpperYes", {"add", "spares=1i:1:5"}, "Y\n", {"1I:1:4", "1I:1:5"}, {"1I:1:3", "1I:1:6"}, true},
        QuestionCase{"AddForcedStillAsks",
                     {"add", "spares=1i:1:5", "forced"},
                     "n\n",
                     {"1I:1:3", "1I:1:4"},
                     {"1I:1:5", "1I:1:6"},
                     false},
        QuestionCase{
            "AddYesWord", {"add", "spares=1i:1:5"}, "yes\n", {"1I:1:3", "1I:1:4"}, {"1I:1:5", "1I:1:6"}, false},
        QuestionCase{"AddEndOfInput", {"add", "spares=1i:1:5"}, "", {"1I:1:3", "1I:1:4"}, {"1I:1:5", "1I:1:6"}, false},
        // Removing the good spare asks too, and the failed one goes with it.
        QuestionCase{
            "RemoveYes", {"remove", "spares=1i:1:4"}, "y\n", {}, {"1I:1:3", "1I:1:4", "1I:1:5", "1I:1:6"}, true},
        QuestionCase{"RemoveNo", {"remove", "spares=1i:1:4"}, "n\n", {"1I:1:3", "1I:1:4"}, {"1I:1:5", "1I:1:6"}, false},
        // The SATA drive does not suit the array: left out with the warning, before the question.
        QuestionCase{"AllUnassignedYes",
                     {"add", "spares=allunassigned"},
                     "y\n",
                     {"1I:1:4", "1I:1:5", "1I:1:6"},
                     {"1I:1:3"},
                     true},
        QuestionCase{
            "ModifySparesYes", {"modify", "spares=1i:1:5"}, "y\n", {"1I:1:5"}, {"1I:1:3", "1I:1:4", "1I:1:6"}, true},
        QuestionCase{"ModifySparesNoneYes",
                     {"modify", "spares=none"},
                     "y\n",
                     {},
                     {"1I:1:3", "1I:1:4", "1I:1:5", "1I:1:6"},
                     true},
        QuestionCase{
            "ModifySparesNoneNo", {"modify", "spares=none"}, "n\n", {"1I:1:3", "1I:1:4"}, {"1I:1:5", "1I:1:6"}, false},
        QuestionCase{
            "RemoveBlank", {"remove", "spares=1i:1:4"}, " y\n", {"1I:1:3", "1I:1:4"}, {"1I:1:5", "1I:1:6"}, false},
        // A move that replaces the spares asks before it is sent: no, and the array stays where it is.
        QuestionCase{"MoveNo",
                     {"modify", "drives=1i:1:5,1i:1:6", "spares=1i:1:4"},
                     "n\n",
                     {"1I:1:3", "1I:1:4"},
                     {"1I:1:5", "1I:1:6"},
                     false}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

}  // namespace
