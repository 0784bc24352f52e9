// The delete command of the real program on the simulated "config" controller: which device a
// selection of logical drives ends up deleting, the warnings and the confirmation, refusals, and
// what the next run lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"

namespace {

using kdxtest::arrayWarning;
using kdxtest::deletePrompt;
using kdxtest::error;
using kdxtest::ldListing;
using kdxtest::seededListing;

class Delete : public kdxtest::ConfigWriteTest {};

const char kNotLast[] =
    "Unable to delete logicaldrive 6. Please verify that the logical drive is\n"
    "       the last logical drive on the array and no other operations are being\n"
    "       performed on it.";

struct DeleteCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
    std::string output;
    int status;
    // What "ld all show" lists afterwards.
    std::string listing;
};

class DeleteOutcome : public Delete, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteOutcome, PrintsAndLeavesTheConfigurationAsExpected) {
    const DeleteCase& c = GetParam();
    const kdxtest::CliRun result = answer(c.arguments, c.input);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(logicalDrives(), c.listing);
}

const std::string kOnlyB = ldListing({{"A", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"}}});
const std::string kOnlyA = ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}}});
const std::string kNoLogicalDrives = error("The specified device does not have any logical drives.");

INSTANTIATE_TEST_SUITE_P(
    Selections, DeleteOutcome,
    ::testing::Values(
        // The only logical drive of array A: the array goes, after the array warning.
        DeleteCase{"LoneDriveDeletesItsArray",
                   {"ctrl", "slot=4", "ld", "1", "delete", "forced"},
                   "",
                   arrayWarning(),
                   0,
                   kOnlyB},
        DeleteCase{"LoneDriveConfirmed",
                   {"ctrl", "slot=4", "ld", "1", "delete"},
                   "y\n",
                   arrayWarning() + deletePrompt(),
                   0,
                   kOnlyB},
        // The last of two on array B goes alone.
        DeleteCase{"LastDriveOfTwo",
                   {"ctrl", "slot=4", "ld", "10", "delete", "forced"},
                   "",
                   "",
                   0,
                   ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}}, {"B", {"6 (194.5 GB, RAID 5, OK)"}}})},
        // One that is not the last of its array is not offered the delete.
        DeleteCase{"NotTheLastDrive",
                   {"ctrl", "slot=4", "ld", "6", "delete", "forced"},
                   "",
                   error(kNotLast),
                   1,
                   seededListing()},
        // Every logical drive of array B: array B goes.
        DeleteCase{"AllDrivesOfAnArray",
                   {"ctrl", "slot=4", "array", "b", "ld", "all", "delete", "forced"},
                   "",
                   arrayWarning(),
                   0,
                   kOnlyA},
        // Every logical drive of the controller: its configuration is cleared, no array warning.
        DeleteCase{"AllDrivesOfTheController",
                   {"ctrl", "slot=4", "ld", "all", "delete"},
                   "Y\n",
                   deletePrompt(),
                   0,
                   kNoLogicalDrives},
        DeleteCase{"TheController", {"ctrl", "slot=4", "delete", "forced"}, "", "", 0, kNoLogicalDrives},
        DeleteCase{"AnArray", {"ctrl", "slot=4", "array", "b", "delete", "forced"}, "", arrayWarning(), 0, kOnlyA},
        // Each array in turn, without the warning since "all" names them.
        DeleteCase{
            "EveryArray", {"ctrl", "slot=4", "array", "all", "delete"}, "y\n", deletePrompt(), 0, kNoLogicalDrives},
        DeleteCase{"AllControllers",
                   {"ctrl", "all", "delete", "forced"},
                   "",
                   error("Deleting all controllers is currently not supported."),
                   1,
                   seededListing()},
        // A parameter delete does not take, after the array warning.
        DeleteCase{"LeftoverParameter",
                   {"ctrl", "slot=4", "array", "b", "delete", "raid=5"},
                   "",
                   arrayWarning() + "\nCommand Line Entered: \n   controller slot=4 array B delete raid=5\n" +
                       error("\"raid\"  See help for usage."),
                   1,
                   seededListing()}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// Only "y" or "Y" confirms: any other answer, or no answer at all, deletes nothing and sends no
// write, and the run succeeds.
TEST_F(Delete, AnyAnswerButYesDeletesNothing) {
    for (const char* input : {"n\n", "yes\n", "\n", " y\n", "N\n", ""}) {
        SCOPED_TRACE(std::string("answer \"") + input + "\"");
        const kdxtest::CliRun controller = answer({"ctrl", "slot=4", "delete"}, input);
        EXPECT_EQ(controller.out, deletePrompt());
        EXPECT_EQ(controller.status, 0);
        const kdxtest::CliRun array = answer({"ctrl", "slot=4", "array", "a", "delete"}, input);
        EXPECT_EQ(array.out, arrayWarning() + deletePrompt());
        EXPECT_EQ(array.status, 0);
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(logicalDrives(), seededListing());
    }
}

// A write the controller refuses is reported with exit status 1 and changes nothing.
TEST_F(Delete, ARefusedWriteIsReportedAndNothingChanges) {
    ASSERT_EQ(logicalDrives(), seededListing());
    kdxtest::runSimTool(m_setup, "fault bmic 81 1 command=4");
    expectRun(kTopology, {"ctrl", "slot=4", "ld", "10", "delete", "forced"}, kdxtest::operationFailed(), 1);
    EXPECT_EQ(logicalDrives(), seededListing());
}

TEST_F(Delete, ARefusedClearIsReportedAndNothingChanges) {
    ASSERT_EQ(logicalDrives(), seededListing());
    kdxtest::runSimTool(m_setup, "fault bmic 81 1 command=4");
    expectRun(kTopology, {"ctrl", "slot=4", "delete", "forced"}, kdxtest::operationFailed(), 1);
    EXPECT_EQ(logicalDrives(), seededListing());
}

// Deletions one run after another: each run sees what the one before left.
TEST_F(Delete, SuccessiveRunsDeleteDownToAnEmptyController) {
    expectRun(kTopology, {"ctrl", "slot=4", "ld", "10", "delete", "forced"}, "");
    // Logical drive 6 is now the only one of array B, so the array goes.
    expectRun(kTopology, {"ctrl", "slot=4", "ld", "6", "delete", "forced"}, arrayWarning());
    EXPECT_EQ(logicalDrives(), kOnlyA);
    // The controller's last logical drive: its array is deleted rather than the configuration cleared.
    expectRun(kTopology, {"ctrl", "slot=4", "ld", "1", "delete", "forced"}, arrayWarning());
    EXPECT_EQ(logicalDrives(), kNoLogicalDrives);
}

}  // namespace
