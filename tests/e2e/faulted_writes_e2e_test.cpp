// Writes of the "config" topology when one controller reply fails or is garbled, and when two
// writers that do not share the instance lock work on the controller at once.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>

#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"

namespace {

using kdxtest::CliRun;
using kdxtest::ldListing;
using kdxtest::seededListing;

const std::vector<std::string> kCreate = {"ctrl",   "slot=4",    "create", "type=logicaldrive", "drives=1I:1:6,1I:1:7",
                                          "raid=1", "size=10000"};

// The new array on unassigned drives gets logical drive 2, listed before the array of 6 and 10.
const char kRenamed[] =
    "\nWarning: Creation of this logical drive has caused array letters to become\n         renamed.\n\n";

// 10,000 MB in whole cylinders is 9.8 GB.
std::string createdListing() {
    return ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}},
                      {"B", {"2 (9.8 GB, RAID 1, OK)"}},
                      {"C", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"}}});
}

// The refusal of a command that stopped part-way, with the line that says what it had done.
std::string stoppedAfter(const std::string& done) {
    return kdxtest::stoppedAfterLines("       Completed before the failure: " + done);
}

class FaultedWrites : public kdxtest::ConfigWriteTest {
protected:
    void TearDown() override {
        for (const std::string& folder : m_lockFolders) {
            const key_t key = ftok((folder + "TSLKDX_MUTEX").c_str(), 0);
            const int id = key == -1 ? -1 : semget(key, 1, 0);
            if (id >= 0) semctl(id, 0, IPC_RMID);
        }
        m_lockFolders.clear();
        ConfigWriteTest::TearDown();
    }

    // The log lines of the controller's writes.
    std::vector<std::string> writesOf(const std::string& log) {
        std::istringstream lines(log);
        std::vector<std::string> found;
        for (std::string line; std::getline(lines, line);)
            if (line.find(" bmic ") != std::string::npos && line.find(" dir=0x2 ") != std::string::npos)
                found.push_back(line);
        return found;
    }

    // A setup on the test's state with a lock folder of its own, as a writer that does not share
    // the instance lock has.
    kdxtest::CliSetup separateLock(const std::string& name) {
        kdxtest::CliSetup setup = m_setup;
        setup.lockDir = m_directory + "/" + name + "/";
        mkdir(setup.lockDir.c_str(), 0700);
        kdxtest::makeLockFile(setup.lockDir);
        m_lockFolders.push_back(setup.lockDir);
        return setup;
    }

    // Two runs started together, each with its own lock folder.
    std::pair<CliRun, CliRun> together(const std::vector<std::string>& first, const std::vector<std::string>& second,
                                       int round) {
        useTopology(kTopology);
        const kdxtest::CliSetup one = separateLock("one" + std::to_string(round));
        const kdxtest::CliSetup two = separateLock("two" + std::to_string(round));
        auto a = std::async(std::launch::async, [&] { return kdxtest::runCli(one, first); });
        auto b = std::async(std::launch::async, [&] { return kdxtest::runCli(two, second); });
        return {a.get(), b.get()};
    }

    std::vector<std::string> m_lockFolders;
};

// The cache settings read after the logical drive's record is short or garbled: nothing is
// composed from it, so the accelerator of the other logical drives stays as it was; the drive the
// controller took stays and the error says so.
TEST_F(FaultedWrites, AnUnsoundCacheReadAfterCreateWritesNoCacheSettingsAndSaysTheDriveWasMade) {
    const int skip = readsBeforeFirstWrite(kCreate, "0xc1");
    ASSERT_GE(skip, 0);
    for (const char* fault : {"reply=garbage", "reply=short length=4"}) {
        SCOPED_TRACE(fault);
        TearDown();
        SetUp();
        ASSERT_EQ(logicalDrives(), seededListing());
        faultAfter("0xC1", skip, fault);
        expectRun(kTopology, kCreate, kRenamed + stoppedAfter("logicaldrive 2 was created."), 1);
        EXPECT_EQ(logicalDrives(), createdListing());
        const std::vector<std::string> written = writesOf(kdxtest::runSimTool(m_setup, "log"));
        ASSERT_EQ(written.size(), 1u) << "the logical drive's record alone";
        EXPECT_NE(written[0].find(" op=0x51 "), std::string::npos) << written[0];
    }
}

// The controller refuses the second logical drive's deletion: the first one is gone, and the
// error says which.
TEST_F(FaultedWrites, AnArrayDeleteRefusedAtItsSecondDriveSaysWhichDriveIsGone) {
    ASSERT_EQ(logicalDrives(), seededListing());
    faultAfter("0x51", 1, "command=4");
    expectRun(kTopology, {"ctrl", "slot=4", "array", "b", "delete", "forced"},
              kdxtest::arrayWarning() + stoppedAfter("logicaldrive 10 was deleted."), 1);
    EXPECT_EQ(logicalDrives(), ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}}, {"B", {"6 (194.5 GB, RAID 5, OK)"}}}));
}

const std::vector<std::string> kExpand = {"ctrl", "slot=4", "array", "b", "add", "drives=1I:1:6", "forced"};

// The controller refuses the second logical drive's new layout in an expand: the first one is
// moving to its new layout, so the error names it as changed although its size and level stay.
TEST_F(FaultedWrites, AnExpandRefusedAtItsSecondLogicalDriveSaysWhichOneIsChanged) {
    ASSERT_EQ(logicalDrives(), seededListing());
    faultAfter("0x54", 1, "command=4");
    expectRun(kTopology, kExpand, stoppedAfter("logicaldrive 6 was changed."), 1);
    EXPECT_EQ(writesOf(kdxtest::runSimTool(m_setup, "log")).size(), 2u) << "one layout each";
}

// The same refusal, and the controller's identify fails when it is read again after it: the
// logical drive read back is told as changed, and what could not be read as not known.
TEST_F(FaultedWrites, AnExpandWhoseControllerCannotBeReadAfterTheRefusalSaysTheRestIsNotKnown) {
    // No identify comes between the two layout writes, so the next one after those before the
    // first write is the read after the refusal.
    const int identifies = readsBeforeFirstWrite(kExpand, "0x11");
    ASSERT_GE(identifies, 0);
    ASSERT_EQ(logicalDrives(), seededListing());
    faultAfter("0x54", 1, "command=4");
    faultAfter("0x11", identifies, "command=4");
    expectRun(kTopology, kExpand,
              stoppedAfter("logicaldrive 6 was changed; whether more\n"
                           "       was done is not known: the configuration could not be read back whole."),
              1);
}

// Clearing the configuration deletes the logical drives one by one, then restores the
// controller's settings. Stopped at the second deletion, or at the settings after every drive is
// gone, it says which logical drives it had deleted (and array B's spare went with its array).
TEST_F(FaultedWrites, AClearingThatStopsPartWaySaysWhichLogicalDrivesAreGone) {
    const struct {
        const char* opcode;
        int passed;
        const char* done;
        std::string left;
    } cases[] = {
        {"0x51", 1, "logicaldrive 10 was deleted.",
         ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}}, {"B", {"6 (194.5 GB, RAID 5, OK)"}}})},
        {"0x63", 0,
         "logicaldrives 1, 6 and 10 were deleted;\n       physicaldrive 2I:2:3 was removed from the spares of array B.",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opcode);
        TearDown();
        SetUp();
        ASSERT_EQ(logicalDrives(), seededListing());
        faultAfter(c.opcode, c.passed, "command=4");
        expectRun(kTopology, {"ctrl", "slot=4", "delete", "forced"}, stoppedAfter(c.done), 1);
        if (!c.left.empty()) {
            EXPECT_EQ(logicalDrives(), c.left);
        }
        const std::string config = this->config({"ctrl", "slot=4", "show", "config"}).out;
        EXPECT_EQ(config.find("logicaldrive 10 "), std::string::npos) << config;
    }
}

// A write to every drive, to every unassigned one or to a range picks from the drives discovery
// found. When the enclosure reply that places the drives of box 2 (box index 1) fails, the drive
// list is not known to be whole: such a command writes nothing and fails, where it would have left
// out box 2's drives unsaid. A drive named alone that was read is still written to.
TEST_F(FaultedWrites, AWriteThatPicksFromTheDrivesFoundWritesNothingWhenDiscoveryCouldNotReadEveryDrive) {
    const std::vector<std::vector<std::string>> picking = {
        {"ctrl", "slot=4", "pd", "all", "modify", "led=on"},
        {"ctrl", "slot=4", "array", "b", "pd", "all", "modify", "led=on"},
        {"ctrl", "slot=4", "array", "a", "add", "spares=allunassigned"},
        {"ctrl", "slot=4", "array", "a", "add", "spares=1I:1:8-1I:1:9"},
        {"ctrl", "slot=4", "array", "b", "add", "drives=allunassigned", "forced"},
        {"ctrl", "slot=4", "create", "type=ld", "drives=allunassigned", "raid=0", "size=1000"},
        {"ctrl", "slot=4", "create", "type=ld", "drives=1I:1:6-1I:1:7", "raid=1", "size=1000"},
        {"ctrl", "slot=4", "array", "b", "modify", "drives=1I:1:8-1I:1:10", "spares=1I:1:11"},
    };
    for (const std::vector<std::string>& line : picking) {
        SCOPED_TRACE(line[4] + " " + line.back());
        TearDown();
        SetUp();
        ASSERT_EQ(logicalDrives(), seededListing());
        kdxtest::runSimTool(m_setup, "fault bmic 0x65 1 detail=1 command=4");
        expectRun(kTopology, line, kdxtest::operationFailed(), 1);
        EXPECT_EQ(writesOf(kdxtest::runSimTool(m_setup, "log")), std::vector<std::string>());
        EXPECT_EQ(logicalDrives(), seededListing());
    }
    TearDown();
    SetUp();
    ASSERT_EQ(logicalDrives(), seededListing());
    kdxtest::runSimTool(m_setup, "fault bmic 0x65 1 detail=1 command=4");
    expectRun(kTopology, {"ctrl", "slot=4", "pd", "1I:1:6", "modify", "led=on"}, "", 0);
    EXPECT_EQ(writesOf(kdxtest::runSimTool(m_setup, "log")).size(), 1u);
}

// Two creates on the same two drives, each under a lock of its own. When they overlap, at most one
// makes the logical drive; when one starts after the other has finished, the drives it names make
// up an array already, so its logical drive joins that array. When both read the controller before
// either writes, both write the same record (one number, the same drives) and both exit 0 with one
// logical drive made. Either way no drive goes anywhere else.
TEST_F(FaultedWrites, TwoConcurrentCreatesOnTheSameDrivesMakeNoDriveElsewhere) {
    const std::string both = ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}},
                                        {"B", {"2 (9.8 GB, RAID 1, OK)", "3 (9.8 GB, RAID 1, OK)"}},
                                        {"C", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"}}});
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TearDown();
        SetUp();
        ASSERT_EQ(logicalDrives(), seededListing());
        const auto runs = together(kCreate, kCreate, round);
        for (const CliRun* run : {&runs.first, &runs.second})
            EXPECT_TRUE(run->status == 0 || (run->status == 1 && run->out.find("\nError: ") != std::string::npos))
                << run->out;
        const int succeeded = (runs.first.status == 0) + (runs.second.status == 0);
        const std::string listing = logicalDrives();
        if (succeeded == 2 && listing == createdListing()) continue;
        const std::string expected[] = {seededListing(), createdListing(), both};
        EXPECT_EQ(listing, expected[succeeded]) << runs.first.out << runs.second.out;
    }
}

// Two writers of different controller settings at once, each under a lock of its own. Both
// settings live in one parameter block that each run reads afresh just before writing it back, so
// when both reads come before either write, the later write puts back the other setting as it
// read it: without a shared lock one of the two changes can be lost (that is the instance lock's
// job). Whatever the timing, both runs succeed, at least one change is there, and each setting
// shows either its new value or its old one.
TEST_F(FaultedWrites, TwoConcurrentSettingWritesKeepAtLeastOneChangeAndNoOtherValue) {
    auto line = [](const std::string& detail, const std::string& name) {
        const size_t start = detail.find("\n   " + name + ": ");
        return start == std::string::npos ? std::string() : detail.substr(start, detail.find('\n', start + 1) - start);
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TearDown();
        SetUp();
        useTopology(kTopology);
        const std::string before = config({"ctrl", "slot=4", "show", "detail"}).out;
        const std::string expandBefore = line(before, "Expand Priority");
        const std::string rebuildBefore = line(before, "Rebuild Priority");
        ASSERT_FALSE(expandBefore.empty() || rebuildBefore.empty()) << before;
        ASSERT_NE(expandBefore, "\n   Expand Priority: High") << before;
        ASSERT_NE(rebuildBefore, "\n   Rebuild Priority: Low") << before;
        const auto runs = together({"ctrl", "slot=4", "modify", "expandpriority=high"},
                                   {"ctrl", "slot=4", "modify", "rebuildpriority=low"}, round);
        EXPECT_EQ(runs.first.status, 0) << runs.first.out;
        EXPECT_EQ(runs.second.status, 0) << runs.second.out;
        const std::string detail = config({"ctrl", "slot=4", "show", "detail"}).out;
        const bool expandChanged = line(detail, "Expand Priority") == "\n   Expand Priority: High";
        const bool rebuildChanged = line(detail, "Rebuild Priority") == "\n   Rebuild Priority: Low";
        EXPECT_TRUE(expandChanged || line(detail, "Expand Priority") == expandBefore) << detail;
        EXPECT_TRUE(rebuildChanged || line(detail, "Rebuild Priority") == rebuildBefore) << detail;
        EXPECT_TRUE(expandChanged || rebuildChanged) << detail;
    }
}

}  // namespace
