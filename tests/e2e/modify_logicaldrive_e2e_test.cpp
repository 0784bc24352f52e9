// The modify command's logical-drive groups through the real program against the simulator, the
// state kept across the runs of a test: labels, the array accelerator, new layouts and sizes
// carried out over the controller's following status reads, re-enabling a drive held out of
// service, each as the next run shows it; the parameter checks and queries, the confirmations,
// and writes the controller refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"
#include "tests/support/request_log.h"

namespace modify_logicaldrive_e2e_test {

using kdxtest::CliRun;
using kdxtest::error;
using kdxtest::operationFailed;
using kdxtest::seededListing;

const char kVariety[] = "variety.json";

// The texts here are compared with a run's whole output, so the blank before the first line break
// counts as much as the words. Trimming trailing blanks in these strings would break the
// comparisons.
const std::string kNotSupported = error(
    "This operation is not supported with the current configuration. Use the \n"
    "       \"show\" command on devices to show additional details about the\n"
    "       configuration.");
const std::string kMustBeLogicalDrive = error("The specified target must be a logicaldrive.");
const std::string kStateForbids = error(
    "The logical drive is in a state which prevents this operation from\n"
    "       completing. Use the \"show\" command for more information.");
// A run that asks prints this and nothing more, whether the answer is yes or no, so the tests
// compare the same text for declined and confirmed runs and tell them apart by the write log.
const std::string kExtensionPrompt =
    "\nWarning: Extension may not be supported on certain operating systems.\n"
    "         Performing extension on these operating systems can cause data to\n"
    "         become inaccessible. See KDX documentation for details. Continue?\n"
    "         (y/n) \n";
const std::string kReenablePrompt =
    "\nWarning: Any previously existing data on the logical drive may not be valid or \n"
    "         recoverable. Continue? (y/n) \n";
// The levels a RAID 5 logical drive on three drives can take on the controller of slot 4.
const std::string kRaidOptions = "\nAvailable options are:\n   raid 0\n   raid 5 (current value) (default value)\n\n";

// Builds the argument list for the controller in slot 4. The target is cut at its first blank, so
// "ld 6" with raid=0 becomes ctrl, slot=4, ld, 6, modify, raid=0. Each parameter stays one
// argument, which is how a label with blanks such as "Big Data 2" gets through undivided.
std::vector<std::string> modifyOf(const std::string& target, const std::vector<std::string>& parameters) {
    std::vector<std::string> arguments = {"ctrl", "slot=4"};
    const std::string::size_type blank = target.find(' ');
    arguments.push_back(target.substr(0, blank));
    if (blank != std::string::npos) arguments.push_back(target.substr(blank + 1));
    arguments.push_back("modify");
    arguments.insert(arguments.end(), parameters.begin(), parameters.end());
    return arguments;
}

// The number is text because "all" is passed here too, to select every logical drive of the
// controller.
std::vector<std::string> onDrive(const std::string& number, const std::vector<std::string>& parameters) {
    return modifyOf("ld " + number, parameters);
}

// The value of each "   Name: value" line of a listing, in listing order.
std::vector<std::string> fieldValues(const std::string& listing, const std::string& name) {
    std::vector<std::string> values;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // The name has to start at the first non-blank character, so asking for "Status" does not
        // pick up a line whose longer name merely ends in that word. A line of blanks gives npos
        // and must be skipped before compare, which throws for a start beyond the end of the line.
        const std::string::size_type start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, name.size() + 2, name + ": ") == 0)
            values.push_back(line.substr(start + name.size() + 2));
    }
    return values;
}

class ModifyLogicalDrive : public kdxtest::ConfigWriteTest {
protected:
    std::string detail(const std::string& number) { return config({"ctrl", "slot=4", "ld", number, "show"}).out; }
    // Gives the value when the listing has exactly one such line. Otherwise it returns a text such
    // as "(0 lines)", so a missing or repeated field fails the caller's comparison with a message
    // that says why, instead of reading front() of an empty vector.
    std::string field(const std::string& number, const std::string& name) {
        const std::vector<std::string> values = fieldValues(detail(number), name);
        return values.size() == 1 ? values.front() : "(" + std::to_string(values.size()) + " lines)";
    }
    // The values come in listing order, so on this controller the positions stand for drives 1, 6
    // and 10. A drive without the line would shorten the vector and shift the ones after it, which
    // the whole-vector comparisons catch.
    std::vector<std::string> accelerators() {
        return fieldValues(config({"ctrl", "slot=4", "ld", "all", "show", "detail"}).out, "Array Accelerator");
    }
    // Status reads until the controller has carried the change out; true when it did within the
    // reads its pace allows.
    bool settles(const std::string& number) {
        // Each pass is a complete show run, and that run's status read is what moves the change
        // forward. A drive that is already OK returns true on the first pass, so true alone does
        // not prove that a change took place; callers check the new value as well.
        for (int read = 0; read < 10; ++read)
            if (field(number, "Status") == "OK") return true;
        return false;
    }
    std::size_t requests(int opcode) {
        // The log query takes the opcode in decimal: 0x57 becomes "opcode = 87".
        return readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = " + std::to_string(opcode)).size();
    }
};

TEST_F(ModifyLogicalDrive, ALabelReachesTheDriveWithItsCaseAndBlanks) {
    const CliRun labelled = config(onDrive("6", {"logicaldrivelabel=Big Data 2"}));
    EXPECT_EQ(labelled.out, "");
    EXPECT_EQ(labelled.status, 0);
    EXPECT_EQ(field("6", "Logical Drive Label"), "Big Data 2");
    // The neighbours' labels are read as well, since a write addressed to the wrong drive could
    // still end with status 0.
    EXPECT_EQ(field("10", "Logical Drive Label"), "scratch");
    EXPECT_EQ(field("1", "Logical Drive Label"), "boot");
    // Exactly one label write is expected, so a command that repeats the write fails here even
    // though the label reads correctly.
    EXPECT_EQ(requests(0x57), 1u);
}

// The label field holds 64 characters, with no end byte when all are used: the longest label
// comes back whole.
TEST_F(ModifyLogicalDrive, ALabelThatFillsItsFieldComesBackWhole) {
    const std::string label = "A 64-character label fills the field and keeps no end byte: 1234";
    // Keeps the case meaningful if the text is edited: with 63 characters there would be room for
    // an end byte and the edge would no longer be tested.
    ASSERT_EQ(label.size(), 64u);
    const CliRun labelled = config(onDrive("1", {"logicaldrivelabel=" + label}));
    EXPECT_EQ(labelled.out, "");
    EXPECT_EQ(labelled.status, 0);
    EXPECT_EQ(field("1", "Logical Drive Label"), label);
}

TEST_F(ModifyLogicalDrive, TheAcceleratorOfOneDriveChangesAndTheOthersKeepTheirs) {
    // The steps build on each other, so the starting state is asserted: if drive 6 began as
    // Disabled, the first change would show nothing.
    ASSERT_EQ(accelerators(), (std::vector<std::string>{"Enabled", "Enabled", "Enabled"}));
    const CliRun disabled = config(onDrive("6", {"arrayaccelerator=disable"}));
    EXPECT_EQ(disabled.out, "");
    EXPECT_EQ(disabled.status, 0);
    EXPECT_EQ(accelerators(), (std::vector<std::string>{"Enabled", "Disabled", "Enabled"}));
    EXPECT_EQ(config(onDrive("all", {"arrayaccelerator=disable"})).status, 0);
    EXPECT_EQ(accelerators(), (std::vector<std::string>{"Disabled", "Disabled", "Disabled"}));
    // Enabling one drive after all were disabled tests the other direction: drives 1 and 6 must
    // stay Disabled while 10 changes.
    EXPECT_EQ(config(onDrive("10", {"arrayaccelerator=enable"})).status, 0);
    EXPECT_EQ(accelerators(), (std::vector<std::string>{"Disabled", "Disabled", "Enabled"}));
}

TEST_F(ModifyLogicalDrive, ANewStripeSizeIsCarriedOutOverTheFollowingReads) {
    const CliRun migrated = config(onDrive("10", {"stripesize=128"}));
    EXPECT_EQ(migrated.out, "");
    EXPECT_EQ(migrated.status, 0);
    // One listing serves both the stripe size and the status checks. A second show would be
    // another status read and could carry the change further, or finish it, between the two.
    const std::string during = detail("10");
    // The new size is already listed while the change is running, so the stripe size cannot tell
    // whether the controller has finished; the status has to.
    EXPECT_EQ(fieldValues(during, "Stripe Size"), std::vector<std::string>{"128 KB"});
    // Guards the front() below, which is undefined on an empty vector.
    ASSERT_EQ(fieldValues(during, "Status").size(), 1u);
    // Only the beginning of the status is compared; what follows "Transforming, " is left open.
    EXPECT_EQ(fieldValues(during, "Status").front().rfind("Transforming, ", 0), 0u) << during;
    // While the controller is still at it, no other change of the drive is started.
    const std::size_t sent = writes().size();
    expectRun(kTopology, onDrive("10", {"stripesize=256"}), kStateForbids, 1);
    expectRun(kTopology, onDrive("10", {"size=300000", "forced"}), kStateForbids, 1);
    EXPECT_EQ(writes().size(), sent);
    ASSERT_TRUE(settles("10"));
    EXPECT_EQ(field("10", "Stripe Size"), "128 KB");
    EXPECT_EQ(field("10", "Fault Tolerance"), "RAID 5");
    EXPECT_EQ(field("6", "Stripe Size"), "64 KB");
    // This listing gives size, level and status but no stripe size, so once the drive is OK again
    // it equals the seeded one although the stripe size has changed.
    EXPECT_EQ(logicalDrives(), seededListing());
}

TEST_F(ModifyLogicalDrive, EverySelectedDriveTakesTheStripeSizeAsTyped) {
    const CliRun migrated = config(onDrive("all", {"stripesize=128"}));
    EXPECT_EQ(migrated.out, "");
    EXPECT_EQ(migrated.status, 0);
    // Drives are waited for one after the other, each with its own allowance of ten reads.
    for (const char* drive : {"1", "6", "10"}) ASSERT_TRUE(settles(drive)) << drive;
    EXPECT_EQ(fieldValues(config({"ctrl", "slot=4", "ld", "all", "show", "detail"}).out, "Stripe Size"),
              (std::vector<std::string>{"128 KB", "128 KB", "128 KB"}));
}

// No stripe size is typed, and the drive does not keep its 64 KB: it ends at 128 KB, the value
// that the RAID 0 options in checkCases mark as the default.
TEST_F(ModifyLogicalDrive, ANewRaidLevelTakesThatLevelsDefaultStripeSize) {
    const CliRun migrated = config(onDrive("10", {"raid=0"}));
    EXPECT_EQ(migrated.out, "");
    EXPECT_EQ(migrated.status, 0);
    ASSERT_TRUE(settles("10"));
    EXPECT_EQ(field("10", "Fault Tolerance"), "RAID 0");
    EXPECT_EQ(field("10", "Stripe Size"), "128 KB");
    // The size stays at 97.3 GB and drive 6 on the same array is untouched: a change of level
    // alone does not use the space it frees to grow the drive.
    EXPECT_EQ(logicalDrives(), kdxtest::ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}},
                                                   {"B", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 0, OK)"}}}));
}

TEST_F(ModifyLogicalDrive, AnExtendedDriveGrowsToTheSizeTyped) {
    // 300,000 MB are 300,000 x 2,048 + 2,047 = 614,402,047 blocks: 293.0 GB of 2^30 bytes.
    const CliRun extended = config(onDrive("10", {"size=300000", "forced"}));
    EXPECT_EQ(extended.out, "");
    EXPECT_EQ(extended.status, 0);
    ASSERT_TRUE(settles("10"));
    EXPECT_EQ(logicalDrives(), kdxtest::ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}},
                                                   {"B", {"6 (194.5 GB, RAID 5, OK)", "10 (293.0 GB, RAID 5, OK)"}}}));
}

TEST_F(ModifyLogicalDrive, ADriveExtendedToItsLargestSizeIsOfferedNoMore) {
    // The smallest size offered is the drive's own: 204,000,000 blocks, 99,609 whole MB.
    const CliRun query = config(onDrive("10", {"size=?"}));
    EXPECT_EQ(query.status, 0);
    const std::string minimum = "\n   Min: 99609 (Units in MB)\n\n";
    // Without this, a shorter output would make the unsigned subtraction below wrap to a huge
    // position and substr would throw instead of reporting a failed check.
    ASSERT_GT(query.out.size(), minimum.size());
    // The end and the beginning of the output are checked separately, which leaves the figure
    // after "Max: " unfixed.
    EXPECT_EQ(query.out.substr(query.out.size() - minimum.size()), minimum);
    EXPECT_EQ(query.out.rfind("\nAvailable options are:\n   Max: ", 0), 0u) << query.out;
    const CliRun extended = config(onDrive("10", {"size=max", "forced"}));
    EXPECT_EQ(extended.out, "");
    EXPECT_EQ(extended.status, 0);
    ASSERT_TRUE(settles("10"));
    // With no room left to grow, even the query is refused with status 1, rather than answered
    // with a range whose two ends are equal.
    expectRun(kTopology, onDrive("10", {"size=?"}), kNotSupported, 1);
}

TEST_F(ModifyLogicalDrive, OnlyYesAnswersExtendTheDrive) {
    const std::vector<std::string> extend = onDrive("10", {"size=300000"});
    // The reply must be the bare letter: "yes" and a "y" after a blank both decline. Declining is
    // a normal end with status 0, so the status does not show whether the drive was extended.
    for (const char* reply : {"n\n", "N\n", "yes\n", " y\n", "\n", ""}) {
        const CliRun declined = answer(extend, reply);
        EXPECT_EQ(declined.out, kExtensionPrompt) << "answer " << reply;
        EXPECT_EQ(declined.status, 0) << "answer " << reply;
    }
    // Has to come before the confirmed run, because the write log keeps growing over the runs of a
    // test.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(logicalDrives(), seededListing());
    const CliRun confirmed = answer(extend, "Y\n");
    EXPECT_EQ(confirmed.out, kExtensionPrompt);
    EXPECT_EQ(confirmed.status, 0);
    EXPECT_FALSE(writes().empty());
    ASSERT_TRUE(settles("10"));
    EXPECT_EQ(field("10", "Size"), "293.0 GB");
}

TEST_F(ModifyLogicalDrive, AQueryOrAForcedExtensionAsksNothing) {
    // A "y" is waiting on the input, so a question asked by mistake would be confirmed at once and
    // the write check below could notice the consequence.
    const CliRun query = answer(onDrive("10", {"size=?"}), "y\n");
    EXPECT_EQ(query.out.find("Warning:"), std::string::npos) << query.out;
    EXPECT_EQ(query.status, 0);
    EXPECT_TRUE(writes().empty());
}

// One command line that must change nothing, with its complete expected output and exit status.
// The name becomes part of the test's name, so googletest needs it to be unique and made of
// letters, digits and underscores.
struct CheckCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;
    int status;
};

// The report of a parameter left over: the command line as the shell rewrote it, then the name.
std::string leftover(const std::string& parameters, const std::string& name) {
    // The report spells out short words (ctrl, ld) and puts quotes around a label's value, so
    // callers pass the parameters in that rewritten form. The error line names the parameter
    // without its value: for "size=500000 forced raid=5" the name is "raid". The drive number is
    // fixed, so this fits cases on drive 6 only.
    return "\nCommand Line Entered: \n   controller slot=4 logicaldrive 6 modify " + parameters + "\n" +
           error("\"" + name + "\"  See help for usage.");
}

std::vector<CheckCase> checkCases() {
    // The current and default marks are independent: drive 6 uses 64 KB while the default for its
    // level is 128 KB.
    const std::string stripeOptions =
        "\nAvailable options are:\n   8 kb\n   16 kb\n   32 kb\n   64 kb (current value)\n   128 kb (default value)\n"
        "   256 kb\n   512 kb\n\n";
    // No line is marked as current although the drive has a 64 KB stripe, because the query asks
    // about a level the drive is not at. The list also ends at 256 KB, where the one for RAID 5
    // goes on to 512 KB.
    const std::string raid0StripeOptions =
        "\nAvailable options are:\n   8 kb\n   16 kb\n   32 kb\n   64 kb\n   128 kb (default value)\n   256 kb\n\n";
    const std::string rangeMessage = error("Value must be between 1 and 32");
    // The accelerator takes enable or disable and has no query form, so "?" gets the same error as
    // any other wrong word.
    const std::string invalidAccelerator = error("Invalid arrayaccelerator setting specified.");
    // The two huge numbers are 2^32 + 1 and 2^64 + 1, which cut to 32 or 64 bits both become 1, a
    // value in range. Parsing must therefore notice the overflow itself. The range message also
    // shows that the range is checked before firmware support, since number=2 on the same drive
    // gets as far as the "not supported" error. Order matters for re-enabling as well: "forced
    // reenable" ends silently with status 0, while "reenable forced" reports the healthy drive.
    return {
        {"MigrationLeftover", onDrive("6", {"raid=5", "forced"}), leftover("raid=5 forced", "forced"), 1},
        {"MigrationOnAnArray", modifyOf("array b", {"raid=5"}), kMustBeLogicalDrive, 1},
        {"MigrationOnTheController", {"ctrl", "slot=4", "modify", "stripesize=64"}, kMustBeLogicalDrive, 1},
        {"RefusedLevel", onDrive("6", {"raid=7"}),
         "\nError: \"raid=7\" is not a valid option for logicaldrive 6\n" + kRaidOptions, 1},
        {"LevelQuery", onDrive("6", {"raid=?"}), kRaidOptions, 0},
        {"StripeQuery", onDrive("6", {"stripesize=?"}), stripeOptions, 0},
        {"StripeQueryOfAnotherLevel", onDrive("6", {"raid=0", "stripesize=?"}), raid0StripeOptions, 0},
        {"ParityGroupQueryOfAPlainLevel", onDrive("6", {"numberparitygroups=?"}),
         "\n   There are no options currently available.\n\n", 0},
        {"TwoQueries", onDrive("6", {"raid=?", "stripesize=?"}), error("Only one query can be issued at a time."), 1},
        {"ExtensionLeftover", onDrive("6", {"size=500000", "forced", "raid=5"}),
         leftover("size=500000 forced raid=5", "raid"), 1},
        {"ExtensionOnAnArray", modifyOf("array b", {"size=500000", "forced"}), kMustBeLogicalDrive, 1},
        {"NumberAboveRange", onDrive("6", {"number=33"}), rangeMessage, 1},
        {"NumberZero", onDrive("6", {"number=0"}), rangeMessage, 1},
        {"NumberNotANumber", onDrive("6", {"number=abc"}), rangeMessage, 1},
        {"NumberThatWouldWrapToOne", onDrive("6", {"number=4294967297"}), rangeMessage, 1},
        {"NumberBeyondSixtyFourBits", onDrive("6", {"number=18446744073709551617"}), rangeMessage, 1},
        {"NumberLeftover", onDrive("6", {"number=1", "forced"}), error("Syntax error at \"forced\""), 1},
        {"NumberOnSeveralDrives", onDrive("all", {"number=1"}),
         error("Must specify only one device for this operation."), 1},
        {"NumberOnTheController", {"ctrl", "slot=4", "modify", "number=1"}, kNotSupported, 1},
        // This controller's firmware has no renumbering command.
        {"NumberWithoutFirmwareSupport", onDrive("6", {"number=2"}), kNotSupported, 1},
        {"LabelLeftover", onDrive("6", {"logicaldrivelabel=Ab", "forced"}),
         leftover("logicaldrivelabel=\"Ab\" forced", "forced"), 1},
        {"LabelOnAnArray", modifyOf("array b", {"logicaldrivelabel=Ab"}), kMustBeLogicalDrive, 1},
        {"AcceleratorQuery", onDrive("6", {"arrayaccelerator=?"}), invalidAccelerator, 1},
        {"AcceleratorWord", onDrive("6", {"arrayaccelerator=on"}), invalidAccelerator, 1},
        // The target is checked before the leftovers.
        {"AcceleratorOnAnArrayWithLeftover", modifyOf("array b", {"arrayaccelerator=enable", "forced"}),
         kMustBeLogicalDrive, 1},
        {"AcceleratorLeftover", onDrive("6", {"arrayaccelerator=enable", "forced"}),
         leftover("arrayaccelerator=enable forced", "forced"), 1},
        {"SlotOutsideAStorageSystem", onDrive("6", {"chassisslot=1"}), kNotSupported, 1},
        {"SlotOnAnArray", modifyOf("array b", {"chassisslot=1"}), kMustBeLogicalDrive, 1},
        {"ForcedBeforeReenable", onDrive("6", {"forced", "reenable"}), "", 0},
        {"ReenableOfAHealthyDrive", onDrive("6", {"reenable", "forced"}), kNotSupported, 1},
        {"ReenableOnEachArray", modifyOf("array all", {"reenable", "forced"}),
         kMustBeLogicalDrive + kMustBeLogicalDrive, 1},
    };
}

class ModifyLogicalDriveCheck : public ModifyLogicalDrive, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ModifyLogicalDriveCheck, ReportsAndChangesNothing) {
    const CheckCase& check = GetParam();
    const CliRun result = answer(check.arguments, "");
    EXPECT_EQ(result.out, check.expected);
    EXPECT_EQ(result.status, check.status);
    // The listing alone is not enough: it shows no label, stripe size or accelerator, so a stray
    // write to one of those would be seen only in the log.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(logicalDrives(), seededListing());
}

INSTANTIATE_TEST_SUITE_P(Checks, ModifyLogicalDriveCheck, ::testing::ValuesIn(checkCases()),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST_F(ModifyLogicalDrive, ALabelTheControllerRefusesIsReportedAndTheOldLabelStays) {
    // The fault answers one label write with a SCSI check condition, sense key 5 (illegal request)
    // and additional code 0x24/0 (invalid field in CDB). The other refusal tests on this
    // controller use the same sense data and differ in the opcode they hit.
    expectRefusedWrite(kTopology, "bmic 0x57 1 scsi=2 key=5 asc=0x24 ascq=0",
                       onDrive("6", {"logicaldrivelabel=other"}));
    EXPECT_EQ(field("6", "Logical Drive Label"), "data");
}

// The label write carries the drive's identifier from its identify reply. A garbled reply
// to discovery's identify of drive 6 (unit 5) is a failed read, kept nowhere: the write
// carries the identifier a clean run's does.
TEST_F(ModifyLogicalDrive, ALabelIsNeverComposedFromAGarbledIdentify) {
    const std::vector<std::string> line = onDrive("6", {"logicaldrivelabel=other"});
    // 87 is 0x57, the label write, in the decimal form the log query needs.
    const std::string labels = "call = 'bmic' AND opcode = 87";
    // The clean run gets its own state file. On the shared one it would already set the label to
    // "other" and add a second label write to the log counted below.
    kdxtest::CliSetup probe = m_setup;
    probe.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + kTopology;
    probe.stateFile = m_directory + "/probe.db";
    ASSERT_EQ(kdxtest::runCli(probe, line).status, 0);
    const std::vector<LoggedRequest> clean = readRequestLog(probe.stateFile, labels);
    ASSERT_EQ(clean.size(), 1u);

    // Must stay ahead of the fault, which spoils a single reply: a show run placed after it could
    // use it up during its own discovery, and the label command would then run undisturbed.
    ASSERT_EQ(field("6", "Logical Drive Label"), "data");
    kdxtest::runSimTool(m_setup, "fault bmic 0x10 1 unit=5 reply=garbage");
    // The garbled reply does not fail the command: it still ends silently with status 0.
    expectRun(kTopology, line, "", 0);
    const std::vector<LoggedRequest> written = readRequestLog(m_setup.stateFile, labels);
    ASSERT_EQ(written.size(), 1u);
    // The whole payload is compared, so the identifier is covered without the test having to know
    // where in the data it lies.
    EXPECT_EQ(written[0].data, clean[0].data);
    EXPECT_EQ(field("6", "Logical Drive Label"), "other");
}

TEST_F(ModifyLogicalDrive, AnAcceleratorChangeTheControllerRefusesLeavesEveryDriveAsItWas) {
    expectRefusedWrite(kTopology, "bmic 0xc0 1 scsi=2 key=5 asc=0x24 ascq=0",
                       onDrive("6", {"arrayaccelerator=disable"}));
    EXPECT_EQ(accelerators(), (std::vector<std::string>{"Enabled", "Enabled", "Enabled"}));
}

TEST_F(ModifyLogicalDrive, ALayoutTheControllerRefusesLeavesTheDriveAsItWas) {
    expectRefusedWrite(kTopology, "bmic 0x54 1 scsi=2 key=5 asc=0x24 ascq=0", onDrive("10", {"stripesize=128"}));
    EXPECT_EQ(field("10", "Stripe Size"), "64 KB");
    // The first read already says OK, where an accepted change reads "Transforming, ": the refused
    // layout was not started.
    EXPECT_EQ(field("10", "Status"), "OK");
}

TEST_F(ModifyLogicalDrive, AnExtensionTheControllerRefusesLeavesTheSize) {
    // An extension goes out through the same 0x54 write as a change of stripe size, so the same
    // fault refuses it.
    expectRefusedWrite(kTopology, "bmic 0x54 1 scsi=2 key=5 asc=0x24 ascq=0", onDrive("10", {"size=300000", "forced"}));
    EXPECT_EQ(logicalDrives(), seededListing());
}

// The two logical drives of the storage system "sas shelf" behind slot 1 of the variety box.
class ModifyBoxDrive : public kdxtest::SimTopologyTest {
protected:
    std::vector<std::string> accelerators() {
        return fieldValues(run(kVariety, {"ctrl", "ch=sas shelf", "ld", "all", "show", "detail"}).out,
                           "Array Accelerator");
    }
};

TEST_F(ModifyBoxDrive, TheAcceleratorOfOneDriveIsSetThroughTheBox) {
    ASSERT_EQ(accelerators(), (std::vector<std::string>{"Enabled", "Enabled"}));
    expectRun(kVariety, {"ctrl", "ch=sas shelf", "ld", "2", "modify", "arrayaccelerator=disable"}, "");
    EXPECT_EQ(accelerators(), (std::vector<std::string>{"Enabled", "Disabled"}));
}

// The slot whose controller owns the drive now, as the preferred-slot query marks it current.
std::string currentSlot(const std::string& options) {
    // The match starts at the line break and ends with the current mark, which is printed before
    // any default mark, so "2 (current value) (default value)" is found too. If neither slot is
    // marked, the result carries the whole output into the failure message.
    for (const char* slot : {"1", "2"})
        if (options.find("\n   " + std::string(slot) + " (current value)") != std::string::npos) return slot;
    return "none in " + options;
}

TEST_F(ModifyBoxDrive, ADriveMovesToThePreferredSlotAndTheOtherStaysWhereItIs) {
    const std::vector<std::string> slotQuery = {"ctrl", "ch=sas shelf", "ld", "1", "modify", "chassisslot=?"};
    const std::vector<std::string> otherQuery = {"ctrl", "ch=sas shelf", "ld", "2", "modify", "chassisslot=?"};
    // The drives start on different slots. Moving drive 1 to slot 2 puts both on the same one, so
    // a command that swapped the owners instead of moving one would show up at the second query of
    // drive 2.
    ASSERT_EQ(currentSlot(run(kVariety, slotQuery).out), "1");
    ASSERT_EQ(currentSlot(run(kVariety, otherQuery).out), "2");
    expectRun(kVariety, {"ctrl", "ch=sas shelf", "ld", "1", "modify", "chassisslot=2"}, "");
    // Both marks have moved to slot 2: the default mark follows the preferred slot, and the
    // current mark shows that ownership changed as well.
    EXPECT_EQ(run(kVariety, slotQuery).out, "\nAvailable options are:\n   1\n   2 (current value) (default value)\n\n");
    EXPECT_EQ(currentSlot(run(kVariety, otherQuery).out), "2");
    EXPECT_EQ(fieldValues(run(kVariety, {"ctrl", "ch=sas shelf", "ld", "1", "show"}).out,
                          "Preferred Controller Chassis Slot"),
              std::vector<std::string>{"2"});
}

TEST_F(ModifyBoxDrive, ASlotTheBoxRefusesIsReportedAndTheDriveStays) {
    expectRefusedWrite(kVariety, "bmic 0x81 1 scsi=2 key=5 asc=0x24 ascq=0",
                       {"ctrl", "ch=sas shelf", "ld", "1", "modify", "chassisslot=2"});
    EXPECT_EQ(currentSlot(run(kVariety, {"ctrl", "ch=sas shelf", "ld", "1", "modify", "chassisslot=?"}).out), "1");
}

// On a box whose controllers hold 64 logical drives the ownership maps lie past the record's fixed
// part, where its offset fields say: the current map's at byte 136, the preferred map's at 138.
// When the record the move reads back names a place outside the record for either map, that map
// cannot be written: the move fails and sends nothing.
struct OwnershipMapField {
    const char* map;
    // Byte position in the record of the field that holds the map's offset, not of the map itself.
    // The test overwrites this field.
    int offsetField;
};

// Lets googletest print the map's name for the parameter instead of its raw bytes. It has to stay
// in the type's namespace to be found.
void PrintTo(const OwnershipMapField& field, std::ostream* os) { *os << field.map; }

class ModifyBoxDriveMapPlace : public ModifyBoxDrive, public ::testing::WithParamInterface<OwnershipMapField> {};

TEST_P(ModifyBoxDriveMapPlace, AMoveWhoseRecordCannotHoldTheOwnershipMapFailsAndSendsNothing) {
    const std::vector<std::string> move = {"ctrl", "ch=wide pair", "ld", "1", "modify", "chassisslot=2"};
    // Counts the 0x82 reads the move makes before its first write, so the test can hit the last of
    // them, the reply the move builds its write from, without a fixed number that would go stale.
    const int reads =
        bmicReadsBeforeFirstWrite(std::string(KDX_SOURCE_DIR) + "/tests/e2e/wide-pair-box.json", move, "0x82");
    // With no read counted, reads - 1 below would be -1 and the fault would have no reply to hit.
    ASSERT_GT(reads, 0);
    useTestTopology("wide-pair-box.json");
    ASSERT_EQ(kdxtest::runCli(m_setup, {"ctrl", "all", "show"}).status, 0);
    // The earlier reads pass and the last one is patched: with three reads, two are left alone and
    // the third is changed. FFFF is 65,535 in either byte order, which lies past the end of the
    // record.
    faultAfter("0x82", reads - 1, "reply=patch offset=" + std::to_string(GetParam().offsetField) + " bytes=FFFF");
    const kdxtest::CliRun moved = kdxtest::runCli(m_setup, move);
    EXPECT_EQ(moved.out, kdxtest::kFailedCommandReport);
    EXPECT_EQ(moved.status, 1);
    // 129 is 0x81, the write that would carry the new ownership.
    EXPECT_EQ(readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = 129").size(), 0u);
    EXPECT_EQ(fieldValues(kdxtest::runCli(m_setup, {"ctrl", "ch=wide pair", "ld", "1", "show"}).out,
                          "Preferred Controller Chassis Slot"),
              std::vector<std::string>{"1"});
}

INSTANTIATE_TEST_SUITE_P(OwnershipMaps, ModifyBoxDriveMapPlace,
                         ::testing::Values(OwnershipMapField{"Current", 136}, OwnershipMapField{"Preferred", 138}),
                         [](const ::testing::TestParamInfo<OwnershipMapField>& info) { return info.param.map; });

TEST_F(ModifyBoxDrive, ASlotOutsideTheBoxIsRefusedWithTheChoices) {
    expectRun(kVariety, {"ctrl", "ch=sas shelf", "ld", "1", "modify", "chassisslot=3"},
              "\nError: \"chassisslot=3\" is not a valid option for logicaldrive 1\n"
              "\nAvailable options are:\n   1 (current value) (default value)\n   2\n\n",
              1);
}

// Slot 1 of the variety box holds logical drive 14, which waits for its failed media to be
// exchanged.
class ReenableLogicalDrive : public kdxtest::SimTopologyTest {
protected:
    std::vector<std::string> reenable(const std::vector<std::string>& more = {}) {
        // "reenable" comes first and extras such as "forced" follow, because the reverse order
        // ends without doing anything, as the ForcedBeforeReenable case shows.
        std::vector<std::string> arguments = {"ctrl", "slot=1", "ld", "14", "modify", "reenable"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    std::size_t acceptedExchanges() {
        useTopology(kVariety);
        // 224 is 0xE0, the request that the refusal test below makes fail.
        return readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = 224").size();
    }
};

TEST_F(ReenableLogicalDrive, OnlyYesAnswersBringTheDriveBack) {
    for (const char* reply : {"n\n", "yes\n", "\n", ""}) {
        const CliRun declined = run(kVariety, reenable(), reply);
        EXPECT_EQ(declined.out, kReenablePrompt) << "answer " << reply;
        EXPECT_EQ(declined.status, 0) << "answer " << reply;
    }
    EXPECT_EQ(acceptedExchanges(), 0u);
    const CliRun confirmed = run(kVariety, reenable(), "y\n");
    EXPECT_EQ(confirmed.out, kReenablePrompt);
    EXPECT_EQ(confirmed.status, 0);
    EXPECT_EQ(acceptedExchanges(), 1u);
    // Back in service, the drive is offered no re-enabling any more.
    expectRun(kVariety, reenable({"forced"}), kNotSupported, 1);
    EXPECT_EQ(acceptedExchanges(), 1u);
}

TEST_F(ReenableLogicalDrive, DrivesThatAreNotHeldAreReportedEachAndTheHeldOneComesBack) {
    // Of the controller's seven logical drives only 14 is held out of service; the line at the
    // end says it came back after the others were refused.
    std::string sixReports;
    for (int report = 0; report < 6; ++report) sixReports += kNotSupported;
    // The exit status is 1 although drive 14 was changed: a refusal on some drives decides the
    // status even when another succeeds.
    expectRun(kVariety, {"ctrl", "slot=1", "ld", "all", "modify", "reenable", "forced"},
              sixReports + "       Completed after the failure: logicaldrive 14 was changed.\n\n", 1);
    EXPECT_EQ(acceptedExchanges(), 1u);
}

TEST_F(ReenableLogicalDrive, ARefusedExchangeIsReportedAndTheDriveStaysHeld) {
    expectRefusedWrite(kVariety, "bmic 0xe0 1 scsi=2 key=5 asc=0x24 ascq=0", reenable({"forced"}));
    // The fault covered one request, so this run gets through. Its silent success also proves the
    // drive was still held, since a drive back in service would be answered with the "not
    // supported" error.
    const CliRun again = run(kVariety, reenable({"forced"}));
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.status, 0);
}

// The controller of slot 1 in the variety box renumbers its logical drives; it holds drives 1, 6,
// 10, 11, 12, 13 and 14, labelled by their arrays.
class RenumberLogicalDrive : public kdxtest::SimTopologyTest {
protected:
    std::vector<std::string> renumber(const std::string& drive, const std::string& number) {
        return {"ctrl", "slot=1", "ld", drive, "modify", "number=" + number};
    }
    // Labels identify the drives here because they stay with a drive when its number changes. A
    // number that no drive holds, or an unlabelled drive, gives a text with the count instead of a
    // label.
    std::string label(const std::string& drive) {
        const std::vector<std::string> labels =
            fieldValues(run(kVariety, {"ctrl", "slot=1", "ld", drive, "show"}).out, "Logical Drive Label");
        return labels.size() == 1 ? labels.front() : "(" + std::to_string(labels.size()) + " labels)";
    }
    std::vector<std::string> labels() {
        std::vector<std::string> found;
        for (const char* drive : {"1", "6", "10", "11", "12", "13", "14"}) found.push_back(label(drive));
        return found;
    }
};

TEST_F(RenumberLogicalDrive, TwoDrivesExchangeTheirNumbers) {
    const std::vector<std::string> before = labels();
    ASSERT_EQ(before, (std::vector<std::string>{"rebuild6", "rebuild5", "archive", "growing", "hostfs", "scratch",
                                                "warehouse"}));
    // One command changes two drives: 10 takes number 1, and the former holder of 1 is given 10
    // instead of being refused or left without a number.
    expectRun(kVariety, renumber("10", "1"), "");
    EXPECT_EQ(labels(), (std::vector<std::string>{"archive", "rebuild5", "rebuild6", "growing", "hostfs", "scratch",
                                                  "warehouse"}));
}

TEST_F(RenumberLogicalDrive, ANumberNoDriveHoldsLeavesTheOldNumberFree) {
    expectRun(kVariety, renumber("14", "3"), "");
    EXPECT_EQ(label("3"), "warehouse");
    const std::string status = run(kVariety, {"ctrl", "slot=1", "ld", "all", "show", "status"}).out;
    EXPECT_NE(status.find("\n   logicaldrive 3 (1.1 TB, RAID 50): OK\n"), std::string::npos) << status;
    // The blank after the number keeps the search to drive 14 itself. Together with the check
    // above, this shows a move, not a copy under a second number.
    EXPECT_EQ(status.find("logicaldrive 14 "), std::string::npos) << status;
}

TEST_F(RenumberLogicalDrive, ARenumberingTheControllerRefusesKeepsEveryNumber) {
    expectRefusedWrite(kVariety, "bmic 0x56 1 scsi=2 key=5 asc=0x24 ascq=0", renumber("10", "1"));
    EXPECT_EQ(label("1"), "rebuild6");
    EXPECT_EQ(label("10"), "archive");
}

// A storage system whose preferred paths the controllers choose by themselves.
class PreferredSlotInAutomaticMode : public kdxtest::SimTopologyTest {
protected:
    CliRun onShelf(const std::vector<std::string>& parameters) {
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/tests/e2e/automatic-path-box.json";
        std::vector<std::string> arguments = {"ctrl", "ch=auto shelf", "ld", "1", "modify"};
        arguments.insert(arguments.end(), parameters.begin(), parameters.end());
        return runCli(m_setup, arguments, "");
    }
};

TEST_F(PreferredSlotInAutomaticMode, IsRefusedEvenAfterAnotherCheckFailedAndNothingIsWritten) {
    const std::string manualOnly = error(
        "Preferred path mode must be set to manual to use this command. See help \n"
        "       for details.");
    const CliRun refused = onShelf({"chassisslot=2"});
    EXPECT_EQ(refused.out, manualOnly);
    EXPECT_EQ(refused.status, 1);
    // The leftover "forced" does not end the command early: its report comes first and the path
    // mode error follows in the same output. In the report the chassis name is put in quotes
    // because it contains a blank.
    const CliRun both = onShelf({"chassisslot=2", "forced"});
    EXPECT_EQ(both.out,
              "\nCommand Line Entered: \n   controller chassisname=\"auto shelf\" logicaldrive 1 modify chassisslot=2 "
              "forced\n" +
                  error("\"forced\"  See help for usage.") + manualOnly);
    EXPECT_EQ(both.status, 1);
    // Covers both runs, as the log is shared: neither sent the 0x81 (129) ownership write.
    EXPECT_TRUE(readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = 129").empty());
}

}  // namespace modify_logicaldrive_e2e_test
