// Writes after a discovery read that fails or is garbled, on the erase, storage-system and
// variety topologies: the command acts on the devices the controllers hold, or refuses and says
// what it had done.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/config_write_fixture.h"
#include "tests/support/request_log.h"

namespace faulted_discovery_e2e_test {

const char kErase[] = "erase.json";
const char kBox[] = "storage-system.json";
const char kVariety[] = "variety.json";

// The delete of the box's only logical drive.
const std::vector<std::string> kDeleting = {"ctrl", "csn=KDXS00500", "ld", "1", "delete", "forced"};

// The four ways a read fails: refused, the library fails, cut to four bytes, garbled.
const char* const kReadFaults[] = {"command=4", "status=0x80000001", "reply=short length=4", "reply=garbage"};

class FaultedDiscovery : public kdxtest::SimTopologyTest {
protected:
    // A new state of the topology, as loaded.
    void fresh(const char* topology) {
        TearDown();
        SetUp();
        useTopology(topology);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    }
    // The requests other than reads in a state's log: each one's opcode, and the controller it went to.
    using Changes = std::vector<std::pair<int64_t, uintptr_t>>;
    static Changes changesIn(const std::string& stateFile) {
        Changes sent;
        for (const LoggedRequest& request : readRequestLog(stateFile, "call = 'bmic' AND direction <> 1"))
            sent.emplace_back(request.opcode, request.handle);
        return sent;
    }
    Changes changes(const char* topology) {
        useTopology(topology);
        return changesIn(m_setup.stateFile);
    }
    // The same, for a clean run of the command on a state of its own that the test's state never sees.
    Changes cleanChanges(const char* topology, const std::vector<std::string>& arguments) {
        kdxtest::CliSetup probe = m_setup;
        probe.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + topology;
        probe.stateFile = m_directory + "/probe.db";
        kdxtest::runSimTool(probe, "load " + probe.topology);
        EXPECT_EQ(kdxtest::runCli(probe, arguments).status, 0);
        return changesIn(probe.stateFile);
    }
    // On a fresh box with the fault prepared (and the check run once discovery read it), the delete
    // succeeds and sends what a clean run of it sends: the delete and the defaults after it.
    void expectTheDeleteToRestoreEveryDefault(const std::string& fault, const std::function<void()>& check = {}) {
        const Changes restored = cleanChanges(kBox, kDeleting);
        ASSERT_GT(restored.size(), 1u) << "the delete and the defaults after it";
        fresh(kBox);
        kdxtest::runSimTool(m_setup, fault);
        if (check) check();
        expectRun(kBox, kDeleting, kdxtest::arrayWarning());
        EXPECT_EQ(changes(kBox), restored);
    }
    // The line of a listing that begins with the text after its indent, or an empty text.
    std::string lineOf(const std::string& listing, const std::string& start) {
        const std::string::size_type at = listing.find("\n" + start);
        return at == std::string::npos ? std::string() : listing.substr(at + 1, listing.find('\n', at + 1) - at - 1);
    }
};

// The erase topology's controller holds up to 64 logical drives, so it answers a logical drive's
// record at a length the first read of the record learns. When that first read fails, nothing is
// learnt and the next read asks again: the records are read whole, array A keeps both logical
// drives and its three drives, and labelling every logical drive labels both.
TEST_F(FaultedDiscovery, AFailedFirstRecordReadOfALargeControllerLeavesNoLogicalDriveOut) {
    for (const char* fault : kReadFaults) {
        SCOPED_TRACE(fault);
        fresh(kErase);
        kdxtest::runSimTool(m_setup, std::string("fault bmic 0x50 1 ") + fault);
        expectRun(kErase, {"ctrl", "slot=1", "ld", "all", "modify", "logicaldrivelabel=same"}, "");
        const std::string detail = run(kErase, {"ctrl", "slot=1", "ld", "all", "show", "detail"}).out;
        EXPECT_EQ(detail.find("Logical Drive Label: first"), std::string::npos) << detail;
        const std::string::size_type first = detail.find("         Logical Drive Label: same\n");
        ASSERT_NE(first, std::string::npos) << detail;
        EXPECT_NE(detail.find("         Logical Drive Label: same\n", first + 1), std::string::npos) << detail;
        const std::string config = run(kErase, {"ctrl", "slot=1", "show", "config"}).out;
        EXPECT_NE(config.find("   array A (SAS, "), std::string::npos) << config;
        EXPECT_NE(lineOf(config, "      physicaldrive 1I:1:3 ").find(", spare)"), std::string::npos) << config;
    }
}

// Deleting the box's last logical drive gives its settings back their defaults. A garbled answer
// to the first identify of the box's controller is no answer, and the box keeps the limits a
// controller of its kind has: its drives are found, and the delete restores every default, as
// it does when nothing fails.
TEST_F(FaultedDiscovery, AGarbledIdentifyOfABoxTakesNothingFromItsReply) {
    expectTheDeleteToRestoreEveryDefault("fault bmic 0x11 1 reply=garbage");
}

// The box of the variety topology is reached through two controllers, each of which disables the
// other when told to; which one the shell reaches the box through follows from the box's model. A
// garbled answer to the read of the box's own identity is no answer: the model is taken from the
// controller's report, as when the box does not answer, the box keeps both controllers, and the
// partner of the one it is reached through is disabled, as when nothing fails.
TEST_F(FaultedDiscovery, AGarbledBoxIdentityKeepsTheControllerTheBoxIsReachedThrough) {
    const std::vector<std::string> disabling = {"ctrl", "csn=KDXS10100", "modify", "redundantcontroller=disable",
                                                "forced"};
    const Changes clean = cleanChanges(kVariety, disabling);
    ASSERT_EQ(clean.size(), 1u) << "the command to the controller alone";
    fresh(kVariety);
    kdxtest::runSimTool(m_setup, "fault bmic 0x67 1 reply=garbage");
    expectRun(kVariety, disabling, "");
    EXPECT_EQ(changes(kVariety), clean);
}

// When the read that places the box's drives is refused or fails, the box has no cage, and its
// drives are listed under the storage system with what their own reads give: a working drive is
// known, so the box's settings operations are offered, and the delete restores every default as
// when nothing fails. A change of a host's mode is written as when nothing fails too.
TEST_F(FaultedDiscovery, AfterTheBoxFailedItsReadItsDrivesStillTellWhichSettingsItOffers) {
    const std::vector<std::string> hostMode = {"ctrl", "ch=lab array", "modify", "connectionname=hostB",
                                               "hostmode=Windows"};
    for (const char* fault : {"command=4", "status=0x80000001"}) {
        SCOPED_TRACE(fault);
        expectTheDeleteToRestoreEveryDefault(std::string("fault bmic 0x65 1 ") + fault);
        const Changes clean = cleanChanges(kBox, hostMode);
        ASSERT_FALSE(clean.empty()) << "the host mode's write";
        fresh(kBox);
        kdxtest::runSimTool(m_setup, std::string("fault bmic 0x65 1 ") + fault);
        expectRun(kBox, hostMode, "");
        EXPECT_EQ(changes(kBox), clean);
    }
}

// One drive of the box (1:5, unassigned) answers its identify with garbage and is left out, while
// the others work. A working drive is left, so the box's settings operations are offered as they
// are when nothing fails: the delete restores every default and succeeds.
TEST_F(FaultedDiscovery, ADeleteWithOneDriveUnreadAndWorkingDrivesLeftRestoresTheDefaults) {
    expectTheDeleteToRestoreEveryDefault("fault bmic 0x15 1000 drive=4 reply=garbage", [this] {
        const std::string listing = run(kBox, {"ctrl", "csn=KDXS00500", "pd", "all", "show"}).out;
        EXPECT_EQ(listing.find("physicaldrive 1:5 "), std::string::npos) << listing;
        EXPECT_NE(listing.find("physicaldrive 1:6 (box 1:bay 6, Parallel SCSI, 73.4 GB, OK)"), std::string::npos)
            << listing;
    });
}

// The same box with every drive failed: no working drive is left, so its settings operations are
// not offered. When every drive was read, nothing is missing and the delete succeeds with the
// logical drive's record alone. When one drive's identify was garbled, the drive left out could be
// a working one and a left-out setting one the box offers: the delete fails and says the logical
// drive is gone.
TEST_F(FaultedDiscovery, ADeleteOnABoxWithNoWorkingDriveFailsOnlyWhenADriveWasUnread) {
    const char kFailedBox[] = "failed-box.json";
    const struct {
        const char* fault;
        std::string out;
        int status;
    } cases[] = {
        {nullptr, kdxtest::arrayWarning(), 0},
        {"fault bmic 0x15 1000 drive=4 reply=garbage",
         kdxtest::arrayWarning() +
             kdxtest::stoppedAfterLines("       Completed before the failure: logicaldrive 1 was deleted."),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "no fault");
        TearDown();
        SetUp();
        useTestTopology(kFailedBox);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        if (c.fault) kdxtest::runSimTool(m_setup, c.fault);
        const kdxtest::CliRun deleted = kdxtest::runCli(m_setup, kDeleting);
        EXPECT_EQ(deleted.out, c.out);
        EXPECT_EQ(deleted.status, c.status);
        const Changes sent = changesIn(m_setup.stateFile);
        ASSERT_EQ(sent.size(), 1u) << "the logical drive's record alone";
        EXPECT_EQ(sent[0].first, 0x51);
    }
}

// The box of the variety topology is reached through two controllers, each of which disables the
// other when told to. When discovery cannot read the identity of the first one (refused, or a
// garbled answer), the box shows one controller only: disabling the redundant controller through
// it would take down the one the box is normally reached through, and a write to every controller
// would leave that path out. Both refuse and send nothing.
TEST_F(FaultedDiscovery, WithARemoteControllerUnreadNoWritePicksAControllerOrLeavesOneOut) {
    const struct {
        std::vector<std::string> line;
        std::string ending;
    } cases[] = {
        {{"ctrl", "csn=KDXS10100", "modify", "redundantcontroller=disable", "forced"},
         "\nError: This operation is not supported with the current configuration. Use the \n"
         "       \"show\" command on devices to show additional details about the\n"
         "       configuration.\n\n"},
        {{"ctrl", "all", "modify", "rebuildpriority=low"}, kdxtest::kFailedCommandReport},
    };
    for (const auto& c : cases) {
        for (const char* fault : {"command=4", "reply=garbage"}) {
            SCOPED_TRACE(c.line[1] + " " + fault);
            fresh(kVariety);
            kdxtest::runSimTool(m_setup, std::string("fault bmic 0x66 1 controller=KDXC10101 ") + fault);
            const kdxtest::CliRun refused = run(kVariety, c.line);
            const std::string& out = refused.out;
            EXPECT_EQ(out.substr(out.size() < c.ending.size() ? 0 : out.size() - c.ending.size()), c.ending);
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(changes(kVariety), Changes());
        }
    }
}

}  // namespace faulted_discovery_e2e_test
