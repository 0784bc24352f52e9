// The remove command's drives= form of the real program on a simulated controller ("shrink"
// topology: array A a RAID 5 logical drive of 97,920,000 blocks on four drives, array B a mirror,
// one unassigned drive): its checks, which change nothing, and a shrink that the controller carries
// out over the following runs until the next show lists the new layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/config_listing.h"
#include "tests/e2e/config_write_fixture.h"

namespace {

using kdxtest::arrayBlock;
using kdxtest::error;
using kdxtest::standardDrive;
using kdxtest::unassignedBlock;

class RemoveDrives : public kdxtest::SimTopologyTest {
protected:
    kdxtest::CliRun shrinkRun(const std::vector<std::string>& arguments) {
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/tests/e2e/shrink.json";
        m_setup.stateFile = m_directory + "/shrink.db";
        return kdxtest::runCli(m_setup, arguments);
    }
    std::string shownConfig() { return shrinkRun({"ctrl", "slot=4", "show", "config"}).out; }
};

std::vector<std::string> onArrayA(const std::vector<std::string>& words) {
    std::vector<std::string> arguments = {"ctrl", "slot=4", "array", "a", "remove"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return arguments;
}

std::string listing(const std::vector<std::string>& blocks) {
    std::string text = "\nKDX Weskil 60 in Slot 4              (sn: KDXC30081     )\n";
    for (const std::string& block : blocks) text += block;
    return text + "\n";
}

// Array B: the mirror's 97,920,000 blocks on each drive leave 2 x 487,951,948 blocks, 476,516 MB.
const std::string kArrayB =
    arrayBlock("B", "476516", {"2 (46.7 GB, RAID 1, OK)"}, {standardDrive("1I:1:5"), standardDrive("1I:1:6")});

// Each drive keeps its last 16 blocks for the configuration: 585,871,948 blocks for data. On four
// drives the RAID 5 logical drive takes 97,920,000 / 3 = 32,640,000 blocks of each, leaving
// 4 x 553,231,948 blocks, 1,080,531 MB; 97,920,000 blocks are 46.7 GB.
const std::string kSeeded = listing(
    {arrayBlock("A", "1080531", {"1 (46.7 GB, RAID 5, OK)"},
                {standardDrive("1I:1:1"), standardDrive("1I:1:2"), standardDrive("1I:1:3"), standardDrive("1I:1:4")}),
     kArrayB, unassignedBlock({standardDrive("1I:1:7")})});

// On three drives it takes 97,920,000 / 2 = 48,960,000 blocks of each, leaving 3 x 536,911,948
// blocks, 786,492 MB; the drive removed is unassigned.
const std::string kShrunk =
    listing({arrayBlock("A", "786492", {"1 (46.7 GB, RAID 5, OK)"},
                        {standardDrive("1I:1:1"), standardDrive("1I:1:2"), standardDrive("1I:1:3")}),
             kArrayB, unassignedBlock({standardDrive("1I:1:4"), standardDrive("1I:1:7")})});

const std::string kNote =
    "\nNOTE: The operation succeeded however one or more drives you explicitly\n"
    "      indicated or which may have fallen within a specified range could\n"
    "      not be removed because they were either invalid, did not exist\n"
    "      within that range or the range contained drives which did not exist.\n"
    "      Use the \"show config\" command to make sure the desired drives\n"
    "      were removed.\n\n";

struct CheckCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string output;
    int status;
};

class RemoveDrivesChecks : public RemoveDrives, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(RemoveDrivesChecks, PrintWhatTheyShouldAndLeaveTheArraysAsTheyWere) {
    const CheckCase& c = GetParam();
    const kdxtest::CliRun result = shrinkRun(c.arguments);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(shownConfig(), kSeeded);
}

// A RAID 5 logical drive that is no RAID 50 or 60 has no parity groups to give up: the drives
// alone may go, the array keeping the three a RAID 5 needs.
const std::string kWays = "\nAvailable options are:\n   no (default value)\n";

INSTANTIATE_TEST_SUITE_P(
    Refusals, RemoveDrivesChecks,
    ::testing::Values(
        CheckCase{"Leftover", onArrayA({"drives=1I:1:4", "forced"}),
                  "\nCommand Line Entered: \n   controller slot=4 array A remove drives=1i:1:4 forced\n" +
                      error("\"forced\"  See help for usage."),
                  1},
        CheckCase{"DescendingRange", onArrayA({"drives=1I:1:4-1I:1:2"}),
                  error("The following drive range must be specified in ascending order:\n       1I:1:4-1I:1:2"), 1},
        CheckCase{"LogicalDriveTarget",
                  {"ctrl", "slot=4", "ld", "1", "remove", "drives=1I:1:4"},
                  error("The specified target must be an array."),
                  1},
        // A mirror keeps both its drives: the array offers no shrink.
        CheckCase{"MirrorOffersNoShrink",
                  {"ctrl", "slot=4", "array", "b", "remove", "drives=1I:1:6"},
                  error("This operation is not supported with the current configuration. Use the \n"
                        "       \"show\" command on devices to show additional details about the\n"
                        "       configuration."),
                  1},
        CheckCase{"WayNotOffered", onArrayA({"drives=1I:1:4", "modifyparitygroups=yes"}),
                  "\nError: \"modifyparitygroups=yes\" is not a valid option for array A\n" + kWays + "\n", 1},
        CheckCase{"MoreThanMayGo", onArrayA({"drives=1I:1:3-1I:1:4"}),
                  error("To shrink this array please select at most 1 drive(s)."), 1},
        // Drives outside the array match nothing: none is left to remove.
        CheckCase{"NoDriveOfTheArray", onArrayA({"drives=1I:1:7,1I:1:9"}),
                  error("To shrink this array please select at least 1 drive(s)."), 1},
        // Only a first word naming drives makes the line a shrink; this one removes spares.
        CheckCase{"DrivesNotFirst", onArrayA({"modifyparitygroups=yes", "drives=1I:1:4"}),
                  "\nCommand Line Entered: \n   controller slot=4 array A remove modifyparitygroups=yes "
                  "drives=1i:1:4\n" +
                      error("\"modifyparitygroups\"  See help for usage.") +
                      error("Expecting \"<target> remove drives=#:#,#:#,...\n"
                            "       [modifyparitygroups=yes|no]\"\n"
                            "          \"<target> remove\n"
                            "       spares=#:#,#:#,...|all\""),
                  1}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Queries, RemoveDrivesChecks,
    ::testing::Values(CheckCase{"Ways", onArrayA({"drives=1I:1:4", "modifyparitygroups=?"}), kWays + "\n", 0},
                      // A word that names no way lists them too, and is no error.
                      CheckCase{"WordNamingNoWay", onArrayA({"drives=1I:1:4", "modifyparitygroups=maybe"}),
                                kWays + "\n", 0}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

struct ShrinkCase {
    const char* name;
    std::vector<std::string> words;
    std::string output;
};

class Shrink : public RemoveDrives, public ::testing::WithParamInterface<ShrinkCase> {};

// The first show finds the logical drive transforming; the controller moves it onto the three
// drives over the following runs, and then the drive is unassigned and the free space that of
// three drives.
TEST_P(Shrink, TransformsTheArrayUntilTheNextShowListsTheNewLayout) {
    const ShrinkCase& c = GetParam();
    ASSERT_EQ(shownConfig(), kSeeded);
    const kdxtest::CliRun result = shrinkRun(onArrayA(c.words));
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.status, 0);
    const std::string first = shownConfig();
    EXPECT_NE(first.find("      logicaldrive 1 (46.7 GB, RAID 5, Transforming, "), std::string::npos) << first;
    std::string shown = first;
    for (int run = 0; run < 10 && shown != kShrunk; ++run) shown = shownConfig();
    EXPECT_EQ(shown, kShrunk);
}

INSTANTIATE_TEST_SUITE_P(Drives, Shrink,
                         ::testing::Values(ShrinkCase{"OneDrive", {"drives=1I:1:4"}, ""},
                                           ShrinkCase{"TheWayNamed", {"drives=1I:1:4", "modifyparitygroups=no"}, ""},
                                           // A drive named twice goes once.
                                           ShrinkCase{"NamedTwice", {"drives=1I:1:4,1I:1:4"}, ""},
                                           // A drive the shrink cannot take is left out, with the note.
                                           ShrinkCase{"WithADriveOutsideTheArray", {"drives=1I:1:4,1I:1:7"}, kNote},
                                           ShrinkCase{"RangeReachingPastTheArray", {"drives=1I:1:4-1I:1:5"}, kNote}),
                         [](const ::testing::TestParamInfo<ShrinkCase>& info) { return std::string(info.param.name); });

// The controller refuses the new layout: the error, exit status 1, and the array keeps its drives.
TEST_F(RemoveDrives, ARefusedWriteIsReportedAndTheArrayKeepsItsDrives) {
    ASSERT_EQ(shownConfig(), kSeeded);
    kdxtest::runSimTool(m_setup, "fault bmic 84 1 command=4");
    const kdxtest::CliRun result = shrinkRun(onArrayA({"drives=1I:1:4"}));
    EXPECT_EQ(result.out, kdxtest::operationFailed());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(shownConfig(), kSeeded);
}

}  // namespace
