// The create command of the real program on the simulated "config" controller: its parameter
// checks and queries, which change nothing, and logical drives of every RAID level made on new
// arrays, as the next run lists them; and the record of a logical drive with spares on a
// controller of 256 drives.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "commands/structures/logical_drive_structures.h"
#include "tests/e2e/config_write_fixture.h"
#include "tests/support/request_log.h"

namespace {

using kdxtest::error;
using kdxtest::ldListing;
using kdxtest::seededListing;

class Create : public kdxtest::ConfigWriteTest {
protected:
    // The arrays as "array all show" lists them; the seeded ones have 372,922 and 409,969 MB
    // (of 2^20 bytes) unused: what their logical drives leave of drives that keep their last 16
    // blocks for the configuration.
    std::string arrays() { return config({"ctrl", "slot=4", "array", "all", "show"}).out; }
};

const char kSeededArrays[] =
    "\nKDX Weskil 60 in Slot 4\n\n"
    "   array A (SAS, Unused Space: 372922 MB)\n"
    "   array B (SAS, Unused Space: 409969 MB)\n\n";

std::vector<std::string> createOn(const std::vector<std::string>& parameters) {
    std::vector<std::string> arguments = {"ctrl", "slot=4", "create", "type=logicaldrive"};
    arguments.insert(arguments.end(), parameters.begin(), parameters.end());
    return arguments;
}

struct CreateCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string output;
    int status;
};

class CreateChecks : public Create, public ::testing::WithParamInterface<CreateCase> {};

// Every refusal and every query ends the command before anything is written; an array made only
// to answer a query or refused a value is gone again.
TEST_P(CreateChecks, PrintWhatTheyShouldAndLeaveTheControllerAsItWas) {
    const CreateCase& c = GetParam();
    const kdxtest::CliRun result = config(c.arguments);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(arrays(), kSeededArrays);
    EXPECT_EQ(logicalDrives(), seededListing());
}

const std::string kExpecting = error("Expecting \"type=logicaldrive\"");
const std::string kOneOrZero = "\nAvailable options are:\n   raid 0\n   raid 1 (default value)\n";
// The stripe sizes of a level run from 8 KB to the controller's largest for it: 512 KB for the
// parity levels, 256 KB for mirrors; 128 KB is this model's default for RAID 5 and mirrors, 16 KB
// for RAID 50.
const std::string kParityStripes =
    "\nAvailable options are:\n   8 kb\n   16 kb\n   32 kb\n   64 kb\n   128 kb (default value)\n   256 kb\n"
    "   512 kb\n";
const std::string kMirrorStripes =
    "\nAvailable options are:\n   8 kb\n   16 kb\n   32 kb\n   64 kb\n   128 kb (default value)\n   256 kb\n";
const std::string kRaid50Stripes =
    "\nAvailable options are:\n   8 kb\n   16 kb (default value)\n   32 kb\n   64 kb\n   128 kb\n   256 kb\n"
    "   512 kb\n";

INSTANTIATE_TEST_SUITE_P(
    Refusals, CreateChecks,
    ::testing::Values(
        CreateCase{"NoParameter", {"ctrl", "slot=4", "create"}, kExpecting, 1},
        CreateCase{"TypeArray", {"ctrl", "slot=4", "create", "type=array"}, kExpecting, 1},
        CreateCase{"TypeNotFirst", {"ctrl", "slot=4", "create", "raid=5", "type=logicaldrive"}, kExpecting, 1},
        CreateCase{"DescendingRange", createOn({"drives=1I:1:8-1I:1:6"}),
                   error("The following drive range must be specified in ascending order:\n       1I:1:8-1I:1:6"), 1},
        CreateCase{"TwoDashes", createOn({"drives=1I:1:6-1I:1:7-1I:1:8"}),
                   error("Invalid physical drive syntax: 1I:1:6-1I:1:7-1I:1:8"), 1},
        CreateCase{"Leftover", createOn({"drives=1I:1:9", "spares=1I:1:10"}),
                   "\nCommand Line Entered: \n   controller slot=4 create type=logicaldrive drives=1i:1:9 "
                   "spares=1i:1:10\n" +
                       error("\"spares\"  See help for usage."),
                   1},
        CreateCase{"LogicalDriveTarget",
                   {"ctrl", "slot=4", "ld", "1", "create", "type=logicaldrive"},
                   error("The specified target must either be a controller or an array."),
                   1},
        // The target is checked before the size.
        CreateCase{"TargetBeforeSize",
                   {"ctrl", "slot=4", "ld", "1", "create", "type=logicaldrive", "size=1x"},
                   error("The specified target must either be a controller or an array."),
                   1},
        CreateCase{"SizeWithUnit", createOn({"size=500MB"}),
                   error("Syntax error at \"500mb\", expecting numeric characters (implied size is\n       MB)."), 1},
        CreateCase{"NegativeSize", createOn({"size=-1"}),
                   error("Syntax error at \"-1\", expecting numeric characters (implied size is MB)."), 1},
        CreateCase{"DecimalSize", createOn({"drives=1I:1:9", "size=1.5"}),
                   error("Syntax error at \"1.5\", expecting numeric characters (implied size is\n       MB)."), 1},
        CreateCase{"DrivesOnAnArray",
                   {"ctrl", "slot=4", "array", "a", "create", "type=logicaldrive", "drives=1I:1:9"},
                   error("If you target an array when creating a logical drive, you cannot specify\n"
                         "       any physical drive parameters. This is because the logical drive will be\n"
                         "       created using the physical drives contained in the array."),
                   1},
        CreateCase{"DriveTypeOnAnArray",
                   {"ctrl", "slot=4", "array", "a", "create", "type=logicaldrive", "drivetype=sas"},
                   error("If you target an array when creating a logical drive, you cannot specify\n"
                         "       any physical drive parameters. This is because the logical drive will be\n"
                         "       created using the physical drives contained in the array."),
                   1},
        CreateCase{"DriveTypeNotPresent", createOn({"drivetype=sata"}),
                   "\nError: \"drivetype=sata\" is not a valid option for KDX Weskil 60 in Slot 4\n"
                   "\nAvailable options are:\n   sas\n\n",
                   1},
        CreateCase{"UnknownDrive", createOn({"drives=1I:1:9,1I:1:20"}),
                   error("Cannot create array. Cannot add physical drive 1I:1:20"), 1},
        CreateCase{"DuplicateDrive", createOn({"drives=1I:1:9,1I:1:9-1I:1:10"}),
                   error("There cannot be duplicate drives specified."), 1},
        // The unassigned drives include the failed 2I:2:4.
        CreateCase{"FailedDrive", createOn({"drives=1I:1:9,2I:2:4"}),
                   error("One or more drives specified are currently in a state that is preventing\n"
                         "       the operation from completing. Use the \"show\" command to check the\n"
                         "       status of the drives you are attempting to use."),
                   1},
        CreateCase{"AllUnassignedWithTheFailedDrive", createOn({}),
                   error("One or more drives specified are currently in a state that is preventing\n"
                         "       the operation from completing. Use the \"show\" command to check the\n"
                         "       status of the drives you are attempting to use."),
                   1},
        CreateCase{"DataDrivesNotAnArray", createOn({"drives=1I:1:1"}),
                   error("The drives specified must match the drives in the targeted array\n       exactly."), 1},
        CreateCase{"LevelTwoDrivesCannotForm", createOn({"drives=1I:1:9,1I:1:10", "raid=6"}),
                   "\nError: \"raid=6\" is not a valid option for array C\n" + kOneOrZero + "\n", 1},
        CreateCase{"TwoQueries", createOn({"drives=1I:1:9,1I:1:10", "raid=?", "size=?"}),
                   error("Only one query can be issued at a time."), 1},
        CreateCase{"LevelAndStripeQueries", createOn({"drives=1I:1:9,1I:1:10", "raid=?", "stripesize=?"}),
                   error("Only one query can be issued at a time."), 1},
        // 3 KB is no size the controller offers; the refusal lists those of the level.
        CreateCase{"StripeSizeNotOffered", createOn({"drives=1I:1:6-1I:1:8", "raid=5", "stripesize=3"}),
                   "\nError: \"stripesize=3\" is not a valid option for array C\n" + kParityStripes + "\n", 1}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Queries, CreateChecks,
    ::testing::Values(CreateCase{"DriveType", createOn({"drivetype=?"}), "\nAvailable options are:\n   sas\n\n", 0},
                      // The levels two drives can form, the last offered the default.
                      CreateCase{"Raid", createOn({"drives=1I:1:9,1I:1:10", "raid=?"}), kOneOrZero + "\n", 0},
                      CreateCase{"Accelerator", createOn({"drives=1I:1:9,1I:1:10", "arrayaccelerator=?"}),
                                 "\nAvailable options are:\n   enable (default value)\n   disable\n\n", 0},
                      // Without a level the stripe sizes are those of the default level, RAID 5 for three drives.
                      CreateCase{"StripeSizeOfTheDefaultLevel", createOn({"drives=1I:1:6-1I:1:8", "stripesize=?"}),
                                 kParityStripes + "\n", 0},
                      CreateCase{"StripeSizeOfAMirror", createOn({"drives=1I:1:9,1I:1:10", "raid=1", "stripesize=?"}),
                                 kMirrorStripes + "\n", 0},
                      CreateCase{"StripeSizeOfRaid50", createOn({"drives=1I:1:6-1I:1:11", "raid=50", "stripesize=?"}),
                                 kRaid50Stripes + "\n", 0},
                      // On an array target its drives decide: RAID 1, the default for array A's two.
                      CreateCase{"StripeSizeOnAnArray",
                                 {"ctrl", "slot=4", "array", "a", "create", "type=logicaldrive", "stripesize=?"},
                                 kMirrorStripes + "\n",
                                 0}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

// The new array on unassigned drives gets the first free number, logical drive 2, which the
// controller lists before the array of logical drives 6 and 10: that array's letter moves on.
const char kRenamed[] =
    "\nWarning: Creation of this logical drive has caused array letters to become\n         renamed.\n\n";

struct LevelCase {
    const char* name;
    const char* drives;
    const char* raid;
    const char* shown;
};

class CreateLevel : public Create, public ::testing::WithParamInterface<LevelCase> {};

// Every level the controller offers (its features name no plain RAID 6). 10,000 MB is 20,482,047 blocks, whole
// cylinders of 8,160 blocks below that: 9.8 GB of 2^30 bytes.
TEST_P(CreateLevel, MakesTheLogicalDriveOnANewArrayThatTheNextRunLists) {
    const LevelCase& c = GetParam();
    expectRun(kTopology, createOn({std::string("drives=") + c.drives, std::string("raid=") + c.raid, "size=10000"}),
              kRenamed);
    EXPECT_EQ(logicalDrives(), ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}},
                                          {"B", {std::string("2 (9.8 GB, ") + c.shown + ", OK)"}},
                                          {"C", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"}}}));
}

INSTANTIATE_TEST_SUITE_P(Levels, CreateLevel,
                         ::testing::Values(LevelCase{"Raid0", "1I:1:6", "0", "RAID 0"},
                                           LevelCase{"Raid1", "1I:1:6-1I:1:7", "1", "RAID 1"},
                                           LevelCase{"Raid10", "1I:1:6-1I:1:9", "1+0", "RAID 1+0"},
                                           LevelCase{"Raid5", "1I:1:6-1I:1:8", "5", "RAID 5"},
                                           LevelCase{"Raid50", "1I:1:6-1I:1:11", "50", "RAID 50"},
                                           // A range and a single drive of another size in one list.
                                           LevelCase{"Raid60", "1I:1:6-1I:1:12,2I:2:1", "60", "RAID 60"}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// On an array target the logical drive joins that array; array A stays first, so no letter moves.
// 2,000 MB is 4,098,047 blocks, 4,096,320 in whole cylinders: 2.0 GB.
TEST_F(Create, OnAnArrayTheLogicalDriveJoinsIt) {
    expectRun(kTopology, {"ctrl", "slot=4", "array", "a", "create", "type=logicaldrive", "size=2000"}, "");
    EXPECT_EQ(logicalDrives(), ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)", "2 (2.0 GB, RAID 1, OK)"}},
                                          {"B", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"}}}));
}

// The controller refuses the logical drive's record: the error, exit status 1, and the array
// made for it is gone again.
TEST_F(Create, ARefusedWriteIsReportedAndNothingIsLeft) {
    ASSERT_EQ(logicalDrives(), seededListing());
    kdxtest::runSimTool(m_setup, "fault bmic 81 1 command=4");
    expectRun(kTopology, createOn({"drives=1I:1:6-1I:1:8", "raid=5"}), kdxtest::operationFailed(), 1);
    EXPECT_EQ(logicalDrives(), seededListing());
    EXPECT_EQ(arrays(), kSeededArrays);
}

// A controller of 256 drives keeps a logical drive's spares in the extended map past the record's
// fixed part. Array Z made anew of two drives with two spares: a logical drive made on it is
// stamped with the configuration version of a drive with spares, 7.
class CreateOnALargeController : public kdxtest::SimTopologyTest {};

TEST_F(CreateOnALargeController, TheRecordOfADriveWithTwoSparesIsStampedAsOne) {
    const char large[] = "large.json";
    for (const std::vector<std::string>& setup :
         {std::vector<std::string>{"ctrl", "slot=1", "array", "Z", "delete", "forced"},
          {"ctrl", "slot=1", "create", "type=ld", "drives=1E:5:1-1E:5:2", "raid=1", "size=10000"},
          {"ctrl", "slot=1", "array", "Z", "add", "spares=1E:5:3-1E:5:4"}})
        ASSERT_EQ(run(large, setup).status, 0);
    const char recordWrites[] = "call = 'bmic' AND opcode = 81 AND direction = 2";
    const std::size_t before = readRequestLog(m_setup.stateFile, recordWrites).size();
    ASSERT_EQ(run(large, {"ctrl", "slot=1", "array", "Z", "create", "type=ld", "raid=1", "size=10000"}).status, 0);
    const std::vector<LoggedRequest> records = readRequestLog(m_setup.stateFile, recordWrites);
    ASSERT_EQ(records.size(), before + 1) << "one logical drive's record";
    ASSERT_GT(records.back().data.size(), sizeof(_LOGICAL_DRIVE_CONFIG)) << "the record with its extended maps";
    EXPECT_EQ(records.back().data[offsetof(_LOGICAL_DRIVE_CONFIG, bConfigModMajorVer)], 7);
}

}  // namespace
