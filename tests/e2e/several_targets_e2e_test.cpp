// A command line that writes to several targets and stops at one of them, through the real
// program: below the error, the completion line names the targets it had changed before it
// (as the listings name them, before the command renamed any); the targets after the stop are
// left as the command leaves them, and those it still changed are named in a line of their own
// when it ends.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"

namespace {

const char kCompleted[] = "       Completed before the failure: ";

std::string failedAfter(const std::string& done) {
    const std::string failed = kdxtest::kFailedCommandReport;
    return failed.substr(0, failed.size() - 1) + kCompleted + done + "\n\n";
}

// The line, after the error's, that names the targets changed after the failed one.
std::string doneAfter(const std::string& done) { return "       Completed after the failure: " + done + "\n\n"; }

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class SeveralTargets : public kdxtest::SimTopologyTest {
protected:
    // Lets the first writes of the opcode through and refuses the next one, on the state the
    // topology seeds.
    void refuseWrite(const char* topology, const std::string& opcode, int passed) {
        run(topology, {"ctrl", "all", "show"});
        const std::string bmic = "fault bmic " + opcode + " ";
        if (passed > 0) runSimTool(m_setup, bmic + std::to_string(passed) + " reply=short length=0xFFFFFFFF");
        runSimTool(m_setup, bmic + "1 status=1");
    }
};

TEST_F(SeveralTargets, AStopPartWayNamesTheTargetsChangedBeforeIt) {
    struct Case {
        const char* topology;
        const char* opcode;
        int passed;
        std::vector<std::string> line;
        std::string done;
        std::string after;  // the targets changed after the failed one, none when empty
    };
    const std::vector<Case> cases = {
        // Settings of every controller: slot 1 comes first.
        {"variety.json",
         "0x63",
         1,
         {"ctrl", "all", "modify", "rebuildpriority=low"},
         "KDX Weskil 60 in Slot 1 (1,2,3,4,5) was\n       changed.",
         ""},
        // Every drive of a controller: the lights, which the drives after the refused one still take.
        {"variety.json",
         "0x16",
         1,
         {"ctrl", "slot=3", "pd", "all", "modify", "led=on"},
         "physicaldrive 1I:1:1 was changed.",
         "physicaldrives 1I:1:3 and 1I:1:4 were\n       changed."},
        // Several logical drives: the accelerator, which one write per drive sets.
        {"config.json",
         "0xC0",
         2,
         {"ctrl", "slot=4", "ld", "all", "modify", "arrayaccelerator=disable"},
         "logicaldrives 1 and 6 were changed.",
         ""},
        // Several drives erased.
        {"erase.json",
         "0xE4",
         1,
         {"ctrl", "slot=1", "pd", "allunassigned", "modify", "erase"},
         "physicaldrive 1I:1:4 was changed.",
         ""},
        // Several arrays deleted: A went whole, then the second array lost logical drive 10 before
        // its delete stopped.
        {"config.json",
         "0x51",
         2,
         {"ctrl", "slot=4", "array", "all", "delete", "forced"},
         "array A and logicaldrive 10 were deleted.",
         ""},
    };
    for (const Case& c : cases) {
        refuseWrite(c.topology, c.opcode, c.passed);
        const kdxtest::CliRun stopped = run(c.topology, c.line);
        std::string typed;
        for (const std::string& word : c.line) typed += word + " ";
        const std::string end = failedAfter(c.done) + (c.after.empty() ? "" : doneAfter(c.after));
        EXPECT_TRUE(endsWith(stopped.out, end)) << typed << "\n" << stopped.out;
        EXPECT_EQ(stopped.status, 1) << typed;
    }
}

// What the line names is what was done: slot 1 alone has the new priority.
TEST_F(SeveralTargets, TheTargetNamedIsTheOneChangedAndTheOthersKeepTheirSetting) {
    refuseWrite("variety.json", "0x63", 1);
    run("variety.json", {"ctrl", "all", "modify", "rebuildpriority=low"});
    const std::string low = "   Rebuild Priority: Low\n";
    EXPECT_NE(run("variety.json", {"ctrl", "slot=1", "show"}).out.find(low), std::string::npos);
    const std::string all = run("variety.json", {"ctrl", "all", "show", "detail"}).out;
    EXPECT_EQ(all.find(low), all.rfind(low)) << "only one controller has the new priority";
}

// Stopped at its first target, a command had changed nothing before it: no line below the error.
// The lights of the drives after it still go on, and the line at the end names those drives.
TEST_F(SeveralTargets, AStopAtTheFirstTargetNamesOnlyTheTargetsChangedAfterIt) {
    refuseWrite("variety.json", "0x16", 0);
    EXPECT_EQ(
        run("variety.json", {"ctrl", "slot=3", "pd", "all", "modify", "led=on"}).out,
        kdxtest::kFailedCommandReport + doneAfter("physicaldrives 1I:1:2, 1I:1:3 and 1I:1:4\n       were changed."));
}

// Targets changed after a failed one, on each kind of several targets that goes on after it.
TEST_F(SeveralTargets, TheTargetsChangedAfterAFailedOneAreNamedWhenTheCommandEnds) {
    struct Case {
        const char* topology;
        const char* opcode;
        int passed;
        std::vector<std::string> line;
        std::string before;  // the error's line, none when empty
        std::string after;
    };
    const std::vector<Case> cases = {
        {"config.json", "0x16", 0, {"ctrl", "slot=4", "array", "all", "modify", "led=on"}, "", "array B was changed."},
        {"config.json",
         "0x57",
         1,
         {"ctrl", "slot=4", "ld", "all", "modify", "logicaldrivelabel=same"},
         "logicaldrive 1 was changed.",
         "logicaldrive 10 was changed."},
    };
    for (const Case& c : cases) {
        refuseWrite(c.topology, c.opcode, c.passed);
        const kdxtest::CliRun stopped = run(c.topology, c.line);
        const std::string failed =
            c.before.empty() ? std::string(kdxtest::kFailedCommandReport) : failedAfter(c.before);
        EXPECT_EQ(stopped.out, failed + doneAfter(c.after)) << c.line.back();
        EXPECT_EQ(stopped.status, 1) << c.line.back();
    }
}

// Logical drive 1 is RAID 1 already: its migration succeeds without a write, so when logical drive
// 6 refuses the level, nothing was changed before the error and no line says otherwise.
TEST_F(SeveralTargets, ATargetThatAlreadyHadWhatWasAskedIsNotNamedAsChanged) {
    const kdxtest::CliRun refused = run("config.json", {"ctrl", "slot=4", "ld", "all", "modify", "raid=1"});
    EXPECT_EQ(refused.out,
              "\nError: \"raid=1\" is not a valid option for logicaldrive 6\n\n"
              "Available options are:\n   raid 0\n   raid 5 (current value) (default value)\n\n");
    EXPECT_EQ(refused.status, 1);
    std::istringstream log(runSimTool(m_setup, "log"));
    for (std::string line; std::getline(log, line);)
        EXPECT_EQ(line.find(" dir=0x2 "), std::string::npos) << "a write was sent: " << line;
}

// A target whose step wrote the value it already held was not changed, whatever was sent: the
// line names only the targets whose setting now differs from the one before the command.
TEST_F(SeveralTargets, ATargetThatAlreadyHeldTheValueWrittenIsNotNamedAsChanged) {
    const std::string notSupported =
        "\nError: This operation is not supported with the current configuration. Use the \n"
        "       \"show\" command on devices to show additional details about the\n"
        "       configuration.\n";
    const std::string noSpares =
        "\nError: One or more drives could not be added as spares because either they are \n"
        "       in a bad state or are too small for the targeted array. Check the status\n"
        "       of the drives and make sure that the size of each spare specified is\n"
        "       greater than or equal to the smallest physical drive on the array.\n\n";
    struct Case {
        const char* topology;
        std::vector<std::string> setup;  // a line run cleanly first, none when empty
        std::string fault;               // the stand-in's fault, none when empty
        std::vector<std::string> line;
        std::string end;  // how the output ends
    };
    const std::vector<Case> cases = {
        // Logical drive 1 has its accelerator on; 6 is turned on; 10 refuses.
        {"config.json",
         {"ctrl", "slot=4", "ld", "6", "modify", "arrayaccelerator=disable"},
         "bmic 0xC0 2 reply=short length=0xFFFFFFFF then bmic 0xC0 1 command=4",
         {"ctrl", "slot=4", "ld", "all", "modify", "arrayaccelerator=enable"},
         failedAfter("logicaldrive 6 was changed.")},
        // Logical drive 1 has the label already.
        {"config.json",
         {"ctrl", "slot=4", "ld", "1", "modify", "logicaldrivelabel=same"},
         "bmic 0x57 2 reply=short length=0xFFFFFFFF then bmic 0x57 1 status=1",
         {"ctrl", "slot=4", "ld", "all", "modify", "logicaldrivelabel=same"},
         failedAfter("logicaldrive 6 was changed.")},
        // Slot 1 has the low rebuild priority already; slot 2 takes it; the third refuses.
        {"variety.json",
         {"ctrl", "slot=1", "modify", "rebuildpriority=low"},
         "bmic 0x63 2 reply=short length=0xFFFFFFFF then bmic 0x63 1 status=1",
         {"ctrl", "all", "modify", "rebuildpriority=low"},
         failedAfter("Kaldren in Slot 2 was changed.")},
        // Slot 1 scans at high priority already; slot 2 takes it; slot 3 offers no priority.
        {"variety.json",
         {},
         "",
         {"ctrl", "all", "modify", "surfacescanpriority=high"},
         notSupported + kCompleted + "Kaldren in Slot 2 was changed.\n\n"},
        // Host A is in the mode already; host B refuses it, with its key and without.
        {"storage-system.json",
         {},
         "scsi 0x87 1 reply=short length=0xFFFFFFFF then scsi 0x87 2 status=1",
         {"ctrl", "csn=KDXS00500", "modify", "connectionname=hostA,hostB", "hostmode=Windows"},
         kdxtest::kFailedCommandReport},
        // Array A has the spare already; array B refuses it, and the controller read back shows
        // nothing changed.
        {"config.json",
         {"ctrl", "slot=4", "array", "A", "add", "spares=1I:1:8"},
         "bmic 0x51 1 reply=short length=0xFFFFFFFF then bmic 0x51 1 status=1",
         {"ctrl", "slot=4", "array", "all", "add", "spares=1I:1:8"},
         noSpares},
    };
    for (const Case& c : cases) {
        std::string typed;
        for (const std::string& word : c.line) typed += word + " ";
        useTopology(c.topology);
        runSimTool(m_setup, "load " + m_setup.topology);
        if (!c.setup.empty()) {
            ASSERT_EQ(run(c.topology, c.setup).status, 0) << typed;
        }
        run(c.topology, {"ctrl", "all", "show"});
        if (!c.fault.empty()) runSimTool(m_setup, "fault " + c.fault);
        const kdxtest::CliRun stopped = run(c.topology, c.line);
        EXPECT_TRUE(endsWith(stopped.out, c.end)) << typed << "\n" << stopped.out;
        EXPECT_EQ(stopped.status, 1) << typed;
    }
}

}  // namespace
