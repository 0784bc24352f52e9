// The modify command's controller settings through the real program, the state kept across runs:
// each setting changed and shown by the next listing, the checks of every group with their
// messages, the questions before switching the drives' write cache on or disabling the partner
// controller, and writes the controller refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"
#include "tests/support/request_log.h"

namespace modify_controller_settings_e2e_test {

using kdxtest::CliRun;
using kdxtest::error;

// Slot 2 has the advanced parameters and a surface-scan priority; slot 5 has neither.
const char kSettingsTopology[] = "/tests/e2e/controller-settings.json";

// The whole standard output of a refused run is compared with this text, so its line breaks and
// indentation count. It is the answer slot 5 gives for the parameters it lacks, to a query such as
// "mnpdelay=?" as well as to a value, and the one slot 2 gives to disabling a partner controller.
const char kNotSupported[] =
    "\nError: This operation is not supported with the current configuration. Use the \n"
    "       \"show\" command on devices to show additional details about the\n"
    "       configuration.\n\n";

// Expected as the complete output of a run without "forced", whatever was answered: neither a yes
// nor a refusal adds a line after it.
const char kDriveWriteCacheQuestion[] =
    "\nWarning: Without the proper safety precautions, use of write cache on physical \n"
    "         drives could cause data loss in the event of power failure.  To ensure\n"
    "         data is properly protected, use redundant power supplies and\n"
    "         Uninterruptible Power Supplies. Also, if you have multiple storage\n"
    "         enclosures, all data should be mirrored across them. Use of this\n"
    "         feature is not recommended unless these precautions are followed.\n"
    "         Continue? (y/n) \n";

// As with the write cache question, this is the complete output for a yes as well as for a no.
// With "forced" it is left out, so a successful run then prints nothing.
const char kRedundantQuestion[] =
    "\nWarning: Continuing will disable the redundant controller and redundancy will\n"
    "         no longer be enabled. After performing this task, save the\n"
    "         configuration and monitor the controller's front panel display. Once\n"
    "         the redundant controller has been designated as disabled, you can\n"
    "         safely remove it from your system. Continue? (y/n) \n";

// The check looks at how the number is written as well as at its value: "0" is accepted and "00"
// refused, while "5x" passes as 5.
const char kMnpMessage[] = "Expecting \"mnpdelay=#\" where # is between 0 and 60 minutes";
// Both ends of the range, 0 and 255, are accepted by the tests below; 256 gets this message, and
// so does "+0", though its value would be in range.
const char kPostPromptMessage[] = "Expecting \"postprompttimeout=0|1..255|?\"";
// Expected just for slot 5, which has no scan priority: 31 is refused there with this message,
// while slot 2 takes 45 and stores 30.
const char kSurfaceDelayMessage[] = "Expecting \"surfacescandelay=#\" where # is between 1 and 30 sec";
const char kControllerTarget[] = "The specified target must be a controller.";

// The command line is given as the program echoes it, not as it was typed: "ctrl" comes back as
// "controller". The name is the leftover's keyword without its value, so a leftover
// "cacheratio=50/50" is reported as "cacheratio".
std::string leftOver(const std::string& commandLine, const std::string& name) {
    return "\nCommand Line Entered: \n   " + commandLine + "\n" + error("\"" + name + "\"  See help for usage.");
}

// The line breaks on both sides make this a whole-line match: "   Queue Depth: 8" is not found in
// a line ending in 80. A first line with no break before it, or a last one with none after it,
// does not match.
bool hasLine(const std::string& listing, const std::string& line) {
    return listing.find("\n" + line + "\n") != std::string::npos;
}

// The helpers share one state file inside the test's directory, which is what lets one run change
// a setting, the next one show it, and the simulator's tool put a fault between them.
class ModifyControllerSettings : public kdxtest::ConfigWriteTest {
protected:
    // Sets the topology and state file in m_setup before the run, and they stay set afterwards.
    // The simulator's tool and the request log work on whatever m_setup names, so a test calls
    // this once before it arms a fault or counts writes.
    CliRun settings(const std::vector<std::string>& arguments, const std::string& input = "") {
        m_setup.topology = std::string(KDX_SOURCE_DIR) + kSettingsTopology;
        m_setup.stateFile = m_directory + "/controller-settings.db";
        return kdxtest::runCli(m_setup, arguments, input);
    }
    // The parameters keep their order behind "modify", which matters to the cases where "forced"
    // stands before or after a keyword. An empty input reaches the program as an immediate end of
    // input.
    CliRun modify(const std::string& slot, const std::vector<std::string>& parameters, const std::string& input = "") {
        std::vector<std::string> arguments = {"ctrl", "slot=" + slot, "modify"};
        arguments.insert(arguments.end(), parameters.begin(), parameters.end());
        return settings(arguments, input);
    }
    // Starts a new process, so what it shows was read back from the state file and not remembered
    // by the run that made the change.
    std::string detail(const std::string& slot) { return settings({"ctrl", "slot=" + slot, "show", "detail"}).out; }
    // The listing comes first so that m_setup names this fixture's state and the listing's own
    // requests are over before the fault is armed. A fault with count 1 is thus left for the next
    // run.
    void fault(const std::string& request) {
        settings({"ctrl", "all", "show"});
        kdxtest::runSimTool(m_setup, "fault " + request);
    }
};

// The parameters of one modify and a line of the next listing; where is the controller's slot,
// or the request the controller refuses.
struct SettingCase {
    // A slot such as "2" in the test of accepted changes, a fault request such as "bmic 0x63 1
    // command=4" in the test of refused writes, and empty where the test builds the fault itself.
    const char* where;
    std::vector<std::string> parameters;
    // For a change that succeeds this is the new value; for one that is refused it is the old
    // value, which must still be shown.
    const char* line;
};

// The cases run in order on one state, and some rely on the row before: "drivewritecache=disable"
// has something to change just because the row above it switched the cache on.
TEST_F(ModifyControllerSettings, EachSettingChangedIsShownByTheNextListing) {
    const std::vector<SettingCase> cases = {
        {"2", {"rebuildpriority=high"}, "   Rebuild Priority: High"},
        {"2", {"rebuildpriority=low"}, "   Rebuild Priority: Low"},
        {"2", {"expandpriority=high"}, "   Expand Priority: High"},
        {"2", {"cacheratio=50/50"}, "   Accelerator Ratio: 50% Read / 50% Write"},
        {"2", {"elevatorsort=disable"}, "   Elevator Sort: Disabled"},
        {"2", {"degradedperformanceoptimization=enable"}, "   Degraded Performance Optimization: Enabled"},
        {"2", {"inconsistencyrepairpolicy=enable"}, "   Inconsistency Repair Policy: Enabled"},
        {"2", {"queuedepth=automatic"}, "   Queue Depth: Automatic"},
        {"2", {"queuedepth=8"}, "   Queue Depth: 8"},
        {"2", {"mnpdelay=0"}, "   Monitor and Performance Delay: Disabled"},
        {"2", {"mnpdelay=60"}, "   Monitor and Performance Delay: 60 min"},
        // The range check reads the number before the first other character; the operation does too.
        {"2", {"mnpdelay=5x"}, "   Monitor and Performance Delay: 5 min"},
        {"2", {"postprompttimeout=0"}, "   Post Prompt Timeout: 0 secs"},
        {"2", {"postprompttimeout=255"}, "   Post Prompt Timeout: 255 secs"},
        {"2", {"drivewritecache=enable", "forced"}, "   Drive Write Cache: Enabled"},
        {"2", {"drivewritecache=disable"}, "   Drive Write Cache: Disabled"},
        {"5", {"surfacescandelay=1"}, "   Surface Scan Delay: 1 secs"},
        {"5", {"surfacescandelay=30"}, "   Surface Scan Delay: 30 secs"},
        {"5", {"rebuildpriority=medium"}, "   Rebuild Priority: Medium"},
        {"5", {"cacheratio=75/25"}, "   Accelerator Ratio: 75% Read / 25% Write"},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.parameters.front());
        // The line must be absent beforehand; otherwise a modify that did nothing would pass as a
        // change.
        EXPECT_FALSE(hasLine(detail(c.where), c.line));
        const CliRun result = modify(c.where, c.parameters);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(hasLine(detail(c.where), c.line)) << detail(c.where);
    }
}

struct CheckCase {
    const char* slot;
    std::vector<std::string> parameters;
    // The complete standard output, not a part of it; empty for a run that must stay silent.
    std::string expected;
    int status;
};

// The cases share one state and none may alter it, so the write count and both listings are taken
// once before the loop and compared once after it. An accidental write shows up at the end without
// naming its case.
TEST_F(ModifyControllerSettings, EveryRefusedParameterIsReportedAndNothingIsWritten) {
    // This first run selects the state file, so that the count on the next line is taken from this
    // test's own log.
    settings({"ctrl", "all", "show"});
    const std::size_t before = writes().size();
    const std::string slot2Before = detail("2");
    const std::string slot5Before = detail("5");
    const std::vector<CheckCase> cases = {
        {"2", {"mnpdelay=61"}, error(kMnpMessage), 1},
        {"2", {"mnpdelay=00"}, error(kMnpMessage), 1},
        {"2", {"mnpdelay=-1"}, error(kMnpMessage), 1},
        {"2", {"mnpdelay=soon"}, error(kMnpMessage), 1},
        {"2", {"postprompttimeout=256"}, error(kPostPromptMessage), 1},
        {"2", {"postprompttimeout=+0"}, error(kPostPromptMessage), 1},
        {"5", {"surfacescandelay=0"}, error(kSurfaceDelayMessage), 1},
        {"5", {"surfacescandelay=31"}, error(kSurfaceDelayMessage), 1},
        {"5", {"surfacescandelay=?"}, error(kSurfaceDelayMessage), 1},
        {"2",
         {"rebuildpriority=high", "forced"},
         leftOver("controller slot=2 modify rebuildpriority=high forced", "forced"),
         1},
        {"2",
         {"rebuildpriority=high", "cacheratio=50/50"},
         leftOver("controller slot=2 modify rebuildpriority=high cacheratio=50/50", "cacheratio"),
         1},
        {"2",
         {"mnpdelay=5", "queuedepth=8"},
         leftOver("controller slot=2 modify mnpdelay=5 queuedepth=8", "queuedepth"),
         1},
        {"2",
         {"drivewritecache=enable", "forced", "elevatorsort=enable"},
         leftOver("controller slot=2 modify drivewritecache=enable forced elevatorsort=enable", "elevatorsort"),
         1},
        // Without a scan priority only the delay is taken; the priority is a leftover.
        {"5",
         {"surfacescanpriority=high"},
         leftOver("controller slot=5 modify surfacescanpriority=high", "surfacescanpriority"),
         1},
        {"5",
         {"surfacescandelay=5", "surfacescanschedule=m:4:3"},
         leftOver("controller slot=5 modify surfacescandelay=5 surfacescanschedule=m:4:3", "surfacescanschedule"),
         1},
        {"2", {"redundantcontroller=enable"}, error("enable"), 1},
        // Slot 5 has none of the advanced parameters.
        {"5", {"mnpdelay=?"}, kNotSupported, 1},
        {"5", {"mnpdelay=10"}, kNotSupported, 1},
        {"5", {"elevatorsort=disable"}, kNotSupported, 1},
        {"5", {"queuedepth=?"}, kNotSupported, 1},
        {"2", {"redundantcontroller=disable", "forced"}, kNotSupported, 1},
        {"2",
         {"rebuildpriority=top"},
         "\nError: \"rebuildpriority=top\" is not a valid option for KDX Weskil 60 in Slot 2\n"
         "\nAvailable options are:\n   high\n   medium (current value) (default value)\n   low\n\n",
         1},
        // "forced" counts only behind the group's keyword.
        {"2", {"forced", "drivewritecache=enable"}, "", 0},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.parameters.front());
        const CliRun result = modify(c.slot, c.parameters);
        EXPECT_EQ(result.out, c.expected);
        EXPECT_EQ(result.status, c.status);
    }
    // The count and the listings cover different mistakes: a write that put back the same values
    // would leave the listings equal and show only in the count.
    EXPECT_EQ(writes().size(), before);
    EXPECT_EQ(detail("2"), slot2Before);
    EXPECT_EQ(detail("5"), slot5Before);
}

// The target is logical drive 1 below slot 2, a controller that does take settings, so the refusal
// comes from the kind of target.
TEST_F(ModifyControllerSettings, ATargetThatIsNotAControllerIsRefused) {
    settings({"ctrl", "all", "show"});
    const std::size_t before = writes().size();
    // The list holds string literals, so the loop variable is a std::string built from each one; a
    // reference to a string would bind to a temporary just the same.
    for (const std::string parameter :
         {"rebuildpriority=high", "expandpriority=high", "cacheratio=50/50", "elevatorsort=disable",
          "degradedperformanceoptimization=enable", "inconsistencyrepairpolicy=enable", "queuedepth=8", "mnpdelay=5",
          "postprompttimeout=5", "drivewritecache=disable", "redundantcontroller=disable", "surfacescandelay=5"}) {
        SCOPED_TRACE(parameter);
        const CliRun result = settings({"ctrl", "slot=2", "logicaldrive", "1", "modify", parameter});
        EXPECT_EQ(result.out, error(kControllerTarget));
        EXPECT_EQ(result.status, 1);
    }
    EXPECT_EQ(writes().size(), before);
}

// A query ends with status 0, unlike a refused value. Settings with a numeric range list just the
// current and the default value (30 and 60 minutes for "mnpdelay"), the others their choices.
// Where current and default coincide, one entry carries both marks.
TEST_F(ModifyControllerSettings, AQueryListsTheChoicesAndChangesNothing) {
    settings({"ctrl", "all", "show"});
    const std::size_t before = writes().size();
    const std::vector<CheckCase> cases = {
        {"2", {"mnpdelay=?"}, "\nAvailable options are:\n   30 min (current value)\n   60 min (default value)\n\n", 0},
        {"2", {"postprompttimeout=?"}, "\nAvailable options are:\n   10 (current value)\n   15 (default value)\n\n", 0},
        {"2",
         {"rebuildpriority=?"},
         "\nAvailable options are:\n   high\n   medium (current value) (default value)\n   low\n\n",
         0},
        {"2",
         {"elevatorsort=?"},
         "\nAvailable options are:\n   enable (current value) (default value)\n   disable\n\n",
         0},
        {"2",
         {"queuedepth=?"},
         "\nAvailable options are:\n   automatic (default value)\n   32 (current value)\n   16\n   8\n   4\n   2\n\n",
         0},
        {"2",
         {"drivewritecache=?"},
         "\nAvailable options are:\n   enable\n   disable (current value) (default value)\n\n",
         0},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.parameters.front());
        const CliRun result = modify(c.slot, c.parameters);
        EXPECT_EQ(result.out, c.expected);
        EXPECT_EQ(result.status, c.status);
    }
    EXPECT_EQ(writes().size(), before);
}

// Only a lone "y" or "Y" counts as consent: "yes" and " y" are refusals. A refusal is not an
// error, so the run still ends with status 0.
TEST_F(ModifyControllerSettings, OnlyYesSwitchesTheDrivesWriteCacheOn) {
    settings({"ctrl", "all", "show"});
    const std::size_t before = writes().size();
    // End of input is no answer either.
    for (const std::string answer : {"n\n", "N\n", "yes\n", " y\n", "\n", ""}) {
        SCOPED_TRACE(answer);
        const CliRun result = modify("2", {"drivewritecache=enable"}, answer);
        EXPECT_EQ(result.out, kDriveWriteCacheQuestion);
        EXPECT_EQ(result.status, 0);
    }
    // Checked before the second loop, which does write.
    EXPECT_EQ(writes().size(), before);
    EXPECT_TRUE(hasLine(detail("2"), "   Drive Write Cache: Disabled"));

    for (const std::string answer : {"y\n", "Y\n"}) {
        SCOPED_TRACE(answer);
        // Switching the cache off asks nothing. It also resets the state, so that the second
        // answer, "Y", has a disabled cache to switch on after "y" has enabled it.
        EXPECT_EQ(modify("2", {"drivewritecache=disable"}).out, "");
        EXPECT_TRUE(hasLine(detail("2"), "   Drive Write Cache: Disabled"));
        const CliRun result = modify("2", {"drivewritecache=enable"}, answer);
        EXPECT_EQ(result.out, kDriveWriteCacheQuestion);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(hasLine(detail("2"), "   Drive Write Cache: Enabled"));
    }
}

// These tests go through run() with the storage system's topology instead of settings(), because
// slot 2 of the other topology answers that disabling a partner is not supported.
class DisablePartner : public ModifyControllerSettings {
protected:
    const char* const kBox = "storage-system.json";
    const std::vector<std::string> kLine = {"ctrl", "csn=KDXS00500", "modify", "redundantcontroller=disable"};
    // The requests that disable the other controller.
    std::size_t disableRequests() {
        // Selects the storage system's state before its log is read; without it the count would
        // come from whichever state m_setup named last.
        useTopology(kBox);
        // The log is searched with decimal opcodes while the faults are given in hexadecimal: 137
        // here is the 0x89 of the fault used below.
        return readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = 137").size();
    }
    // Searches for the section's heading, which has a space after the colon and nothing behind it,
    // in the listing of the controller that stays. The section is gone once the partner is
    // disabled.
    bool partnerListed() {
        return run(kBox, {"ctrl", "csn=KDXS00500", "show"}).out.find("\n   Redundant Controller: \n") !=
               std::string::npos;
    }
};

TEST_F(DisablePartner, AnythingButYesSendsNothing) {
    // Without a listed partner the checks at the end would prove nothing, so the test stops here.
    ASSERT_TRUE(partnerListed());
    for (const std::string answer : {"n\n", "N\n", "yes\n", "\n", ""}) {
        SCOPED_TRACE(answer);
        const CliRun result = run(kBox, kLine, answer);
        EXPECT_EQ(result.out, kRedundantQuestion);
        EXPECT_EQ(result.status, 0);
    }
    EXPECT_EQ(disableRequests(), 0u);
    EXPECT_TRUE(partnerListed());
}

TEST_F(DisablePartner, YesDisablesThePartnerOnce) {
    ASSERT_TRUE(partnerListed());
    const CliRun result = run(kBox, kLine, "y\n");
    EXPECT_EQ(result.out, kRedundantQuestion);
    EXPECT_EQ(result.status, 0);
    // Exactly one request: a repeated one would leave the same listing and be noticed only by this
    // count.
    EXPECT_EQ(disableRequests(), 1u);
    EXPECT_FALSE(partnerListed());
}

TEST_F(DisablePartner, ForcedAsksNothingAndARefusalLeavesThePartner) {
    ASSERT_TRUE(partnerListed());
    // The fault has a count of 1, so the first forced run is refused and the identical second one
    // goes through. It is armed after partnerListed() has run on the storage system, so m_setup
    // already names that state.
    runSimTool(m_setup, "fault bmic 0x89 1 command=4");
    std::vector<std::string> forced = kLine;
    forced.push_back("forced");
    const CliRun refused = run(kBox, forced);
    EXPECT_EQ(refused.out, kdxtest::operationFailed());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(partnerListed());

    const CliRun done = run(kBox, forced);
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(done.status, 0);
    EXPECT_FALSE(partnerListed());
}

// The controller is addressed by its serial number, as it sits in a storage system and not in a
// slot of the host. The lambdas append to copies of the address, which lets one address serve both
// modify and show.
TEST_F(ModifyControllerSettings, AControllerInAStorageSystemIsSetThroughTheStorageSystem) {
    const std::vector<std::string> controller = {"ctrl", "csn=KDXS00500"};
    auto line = [&](const std::string& parameter) {
        std::vector<std::string> words = controller;
        words.push_back("modify");
        words.push_back(parameter);
        return words;
    };
    auto shown = [&](const std::string& text) {
        std::vector<std::string> words = controller;
        words.push_back("show");
        return hasLine(run("storage-system.json", words).out, text);
    };
    // Establishes the starting value, so that "Low" further down is known to come from the modify.
    ASSERT_TRUE(shown("   Rebuild Priority: Medium"));
    expectRun("storage-system.json", line("rebuildpriority=low"), "");
    EXPECT_TRUE(shown("   Rebuild Priority: Low"));
    expectRun("storage-system.json", line("surfacescandelay=9"), "");
    EXPECT_TRUE(shown("   Surface Scan Delay: 9 secs"));
}

// The opcode differs by setting: the cache ratio is written with 0xC0, the monitor delay with
// 0x62, and the other settings of the table with 0x63. A setting moved to another request needs
// its row changed, or the fault would miss its write.
TEST_F(ModifyControllerSettings, AWriteTheControllerRefusesIsReportedAndTheSettingStays) {
    const std::vector<SettingCase> cases = {
        {"bmic 0x63 1 command=4", {"rebuildpriority=high"}, "   Rebuild Priority: Medium"},
        {"bmic 0xC0 1 command=4", {"cacheratio=50/50"}, "   Accelerator Ratio: 25% Read / 75% Write"},
        {"bmic 0x63 1 command=4", {"queuedepth=8"}, "   Queue Depth: 32"},
        {"bmic 0x62 1 command=4", {"mnpdelay=10"}, "   Monitor and Performance Delay: 30 min"},
        {"bmic 0x63 1 command=4", {"postprompttimeout=20"}, "   Post Prompt Timeout: 10 secs"},
        {"bmic 0x63 1 command=4", {"drivewritecache=enable", "forced"}, "   Drive Write Cache: Disabled"},
        {"bmic 0x63 1 command=4", {"elevatorsort=disable"}, "   Elevator Sort: Enabled"},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.parameters.front());
        // Armed anew for each row, since a count of 1 is used up by the one write it refuses. The
        // listing afterwards then runs undisturbed.
        fault(c.where);
        const CliRun result = modify("2", c.parameters);
        EXPECT_EQ(result.out, kdxtest::operationFailed());
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(hasLine(detail("2"), c.line)) << detail("2");
    }
    // The loop is tied to slot 2, so the surface delay of slot 5, written with 0x60, is checked on
    // its own.
    fault("bmic 0x60 1 command=4");
    const CliRun result = modify("5", {"surfacescandelay=9"});
    EXPECT_EQ(result.out, kdxtest::operationFailed());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(hasLine(detail("5"), "   Surface Scan Delay: 3 secs"));
}

// The parameter block read afresh before it is written back comes back garbled: nothing is
// composed from it, so no write goes out and the setting stays.
TEST_F(ModifyControllerSettings, AGarbledParameterReadBeforeTheWriteWritesNothingBack) {
    const std::vector<SettingCase> cases = {
        {"", {"queuedepth=8"}, "   Queue Depth: 32"},
        {"", {"elevatorsort=disable"}, "   Elevator Sort: Enabled"},
        {"", {"rebuildpriority=high"}, "   Rebuild Priority: Medium"},
    };
    // Opcode 99 is 0x63, the write of the parameter block; 100, or 0x64, is its read.
    const std::string set = "call = 'bmic' AND opcode = 99";
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.parameters.front());
        // The reads of the block before the write, on a state the test's never sees.
        kdxtest::CliSetup probe = m_setup;
        probe.topology = std::string(KDX_SOURCE_DIR) + kSettingsTopology;
        probe.stateFile = m_directory + "/probe.db";
        // Each case starts from an empty log; requests left by the case before would spoil the
        // count of reads below.
        std::remove(probe.stateFile.c_str());
        std::vector<std::string> arguments = {"ctrl", "slot=2", "modify"};
        arguments.insert(arguments.end(), c.parameters.begin(), c.parameters.end());
        // The trial run has to succeed and so changes its setting, which is why it gets a state
        // file of its own: the real state must still hold the old value for the checks at the end.
        ASSERT_EQ(kdxtest::runCli(probe, arguments).status, 0);
        int reads = 0;
        // Counts the reads up to the first write. Reads after it do not matter, as only the last
        // one before the write is to be garbled.
        for (const LoggedRequest& request : readRequestLog(probe.stateFile, "call = 'bmic' AND opcode IN (99, 100)")) {
            if (request.opcode == 99) break;
            ++reads;
        }
        ASSERT_GT(reads, 0);

        settings({"ctrl", "all", "show"});
        const size_t written = readRequestLog(m_setup.stateFile, set).size();
        // With three reads before the write, this fault gets a count of 2 and the next one a count
        // of 1, so the garbage is aimed at the third read. With a single read there is nothing to
        // skip and this fault is left out.
        if (reads > 1)
            kdxtest::runSimTool(m_setup,
                                "fault bmic 0x64 " + std::to_string(reads - 1) + " reply=short length=0xFFFFFFFF");
        kdxtest::runSimTool(m_setup, "fault bmic 0x64 1 reply=garbage");
        const CliRun result = modify("2", c.parameters);
        EXPECT_EQ(result.out, kdxtest::operationFailed());
        EXPECT_EQ(result.status, 1);
        // The error message alone could also follow a write that was sent and then failed; the
        // unchanged count shows that none went out.
        EXPECT_EQ(readRequestLog(m_setup.stateFile, set).size(), written);
        EXPECT_TRUE(hasLine(detail("2"), c.line)) << detail("2");
    }
}

TEST_F(ModifyControllerSettings, ARefusalStopsTheSettingGroupButNotTheTimingHandlers) {
    // The shared step leaves the later controllers untouched once one has failed.
    fault("bmic 0x63 1 command=4 controller=KDXC70002");
    // Slot 2 holds the controller named in the fault and is handled first. Slot 5 would accept the
    // write, so its unchanged "Medium" shows that the command stopped.
    CliRun result = settings({"ctrl", "all", "modify", "expandpriority=high"});
    EXPECT_EQ(result.out, kdxtest::operationFailed());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(hasLine(detail("2"), "   Expand Priority: Low"));
    EXPECT_TRUE(hasLine(detail("5"), "   Expand Priority: Medium"));

    // Each controller is given the timing value whatever the one before answered, and the line at
    // the end names the one changed after the refusal.
    fault("bmic 0x63 1 command=4 controller=KDXC70002");
    result = settings({"ctrl", "all", "modify", "postprompttimeout=20"});
    // The failure is still reported and the status is still 1, although slot 5 was changed. A
    // caller has to read the added line to learn that the command took effect in part.
    EXPECT_EQ(result.out, kdxtest::operationFailed() +
                              "       Completed after the failure: KDX Weskil 60 in Slot 5 was changed.\n\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(hasLine(detail("2"), "   Post Prompt Timeout: 10 secs"));
    EXPECT_TRUE(hasLine(detail("5"), "   Post Prompt Timeout: 20 secs"));

    // Both faults have been used up by now, so the command that failed at the start succeeds on
    // both controllers.
    result = settings({"ctrl", "all", "modify", "expandpriority=high"});
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(hasLine(detail("2"), "   Expand Priority: High"));
    EXPECT_TRUE(hasLine(detail("5"), "   Expand Priority: High"));
}

// Slot 2 scans at high priority on weekday evenings, on Saturday all day.
TEST_F(ModifyControllerSettings, APriorityDelayAndScheduleAreWrittenTogether) {
    ASSERT_TRUE(hasLine(detail("2"), "   Surface Scan Priority: High"));
    EXPECT_TRUE(hasLine(detail("2"), "   Surface Scan Schedule: SU:0-0,M:22-6,T:22-6,W:22-6,TH:22-6,F:22-6,SA:0-24"));

    CliRun result =
        modify("2", {"surfacescanpriority=medium", "surfacescanschedule=M:4:3,sa:23:24", "surfacescandelay=10"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    std::string listing = detail("2");
    EXPECT_TRUE(hasLine(listing, "   Surface Scan Priority: Medium")) << listing;
    EXPECT_TRUE(hasLine(listing, "   Surface Scan Delay: 10 secs")) << listing;
    // The typed schedule is merged by day: "M:4:3" becomes M:4-3 and "sa:23:24" becomes SA:23-24,
    // with either letter case accepted, while the five days not typed keep their hours.
    EXPECT_TRUE(hasLine(listing, "   Surface Scan Schedule: SU:0-0,M:4-3,T:22-6,W:22-6,TH:22-6,F:22-6,SA:23-24"))
        << listing;

    // Only the priority is typed: the delay stays.
    result = modify("2", {"surfacescanpriority=low"});
    EXPECT_EQ(result.out, "");
    listing = detail("2");
    EXPECT_TRUE(hasLine(listing, "   Surface Scan Priority: Low")) << listing;
    EXPECT_TRUE(hasLine(listing, "   Surface Scan Delay: 10 secs")) << listing;

    // A delay alone keeps the priority; out of range it is brought inside.
    result = modify("2", {"surfacescandelay=45"});
    EXPECT_EQ(result.out, "");
    listing = detail("2");
    EXPECT_TRUE(hasLine(listing, "   Surface Scan Priority: Low")) << listing;
    // The 45 typed is stored as 30 without a message, whereas slot 5, having no scan priority,
    // refuses 31.
    EXPECT_TRUE(hasLine(listing, "   Surface Scan Delay: 30 secs")) << listing;

    // A disabled scan drops what else is typed; the controller goes back to its default delay.
    result = modify("2", {"surfacescanpriority=disabled", "surfacescandelay=12", "surfacescanschedule=m:1:1"});
    EXPECT_EQ(result.out, "");
    listing = detail("2");
    EXPECT_TRUE(hasLine(listing, "   Surface Scan Priority: Disabled")) << listing;
    // Neither the 10 or 30 seconds set earlier nor the 12 typed here survives: disabling brings
    // the delay back to 3.
    EXPECT_TRUE(hasLine(listing, "   Surface Scan Delay: 3 secs")) << listing;
}

TEST_F(ModifyControllerSettings, ABadScheduleOrARefusedWriteLeavesTheScanAsItWas) {
    settings({"ctrl", "all", "show"});
    const std::size_t before = writes().size();
    const std::string listing = detail("2");
    CliRun result = modify("2", {"surfacescanpriority=low", "surfacescanschedule=M:4:3,T:4"});
    // Tuesday lacks its third part, and that rejects the whole command, including the valid Monday
    // entry and the priority. The message repeats the schedule in lower case, not as typed.
    EXPECT_EQ(result.out, error("The following schedule is missing a parameter: m:4:3,t:4"));
    EXPECT_EQ(result.status, 1);
    result = modify("2", {"surfacescanpriority=?"});
    EXPECT_EQ(result.out, "\nsurfacescanpriority=[high|medium|low|idle|disabled]\n\n");
    EXPECT_EQ(result.status, 0);
    // Compared before the fault is armed, so the count covers just the bad schedule and the query,
    // neither of which may send a write.
    EXPECT_EQ(writes().size(), before);

    fault("bmic 0x60 1 command=4");
    result = modify("2", {"surfacescanpriority=medium"});
    EXPECT_EQ(result.out, kdxtest::operationFailed());
    EXPECT_EQ(result.status, 1);
    // The full listing is compared, so a change to the delay or the schedule would be caught along
    // with one to the priority.
    EXPECT_EQ(detail("2"), listing);
}

// A surface record whose read ended short leaves unknown whether the controller has a scan
// priority: the read failed, not the line, and nothing is sent.
TEST_F(ModifyControllerSettings, AFailedSurfaceReadIsACommunicationErrorAndSendsNothing) {
    const std::string failedRead =
        "\nError: An error occurred when communicating to the controller specified by\n"
        "       \"slot=4\". Check hardware and connections.\n\n";
    // Both keywords are tried because the handling of each depends on whether the controller has a
    // scan priority.
    for (const char* typed : {"surfacescanpriority=high", "surfacescandelay=5"}) {
        useTopology("config.json");
        // Loads the topology into the state again for each pass, before the fault is armed, so
        // that the second keyword starts from the same state as the first.
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        // The large count keeps the fault in force for repeated reads of the record, so that a
        // second attempt within the run does not succeed.
        kdxtest::runSimTool(m_setup, "fault bmic 0x70 200 status=0x8000000C");
        const CliRun result = run("config.json", {"ctrl", "slot=4", "modify", typed});
        EXPECT_EQ(result.out, failedRead) << typed;
        EXPECT_EQ(result.status, 1) << typed;
        EXPECT_TRUE(writes().empty()) << typed;
    }
}

}  // namespace modify_controller_settings_e2e_test
