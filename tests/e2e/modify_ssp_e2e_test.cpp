// The modify command's presentation groups through the real program: SSP switched off and on,
// access lists masked and unmasked, with their questions, and the checks of the host-mode and
// connection-name group; each change is seen by the next run's listing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"
#include "tests/support/request_log.h"

namespace {

using kdxtest::sspAdapter;

const char kBox[] = "storage-system.json";
const std::vector<std::string> kController = {"ctrl", "ch=lab array"};

std::string error(const std::string& message) { return "\nError: " + message + "\n\n"; }

const char kAccessQuestion[] =
    "\nWarning: This operation will disable access to one or more logical drives on\n"
    "         this controller. As future writes to these drives will fail, make sure\n"
    "         the logical drives are not in use before continuing. Continue? (y/n) \n";

std::vector<std::string> operator+(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class ModifySsp : public kdxtest::SimTopologyTest {
protected:
    std::vector<std::string> line(std::vector<std::string> target, const std::vector<std::string>& words) const {
        target.insert(target.end(), words.begin(), words.end());
        return target;
    }
    std::vector<std::string> onController(const std::vector<std::string>& words) const {
        return line(kController, {"modify"}) + words;
    }
    std::vector<std::string> onDrive(const std::vector<std::string>& words) const {
        return line(kController, {"logicaldrive", "1", "modify"}) + words;
    }
    std::string sspState() {
        const std::string detail = run(kBox, line(kController, {"show", "detail"})).out;
        const std::string::size_type at = detail.find("   SSP State: ");
        return at == std::string::npos ? "" : detail.substr(at + 14, detail.find('\n', at) - at - 14);
    }
    // The ACCESS CONTROL OUT requests sent so far: every write of the presentation state.
    std::size_t accessWrites() {
        useTopology(kBox);
        return readRequestLog(m_setup.stateFile, "call = 'scsi' AND opcode = 135").size();
    }
    std::string listing(const std::string& hostA, const std::string& hostB) {
        return "\nKDX Voskar 50 Storage in lab array\n" +
               sspAdapter("502AB5D400000001", "hostA", "Local", "Online", "Windows") + "      logicaldrive 1 is " +
               hostA + "\n" + sspAdapter("502AB5D5000000EF", "hostB", "Remote", "Online", "Server") +
               "      logicaldrive 1 is " + hostB + "\n\n";
    }
    void expectListing(const std::string& hostA, const std::string& hostB) {
        expectRun(kBox, line(kController, {"show", "ssp"}), listing(hostA, hostB));
    }
    // The ACCESS CONTROL OUT requests and the connection-name table's writes sent so far.
    std::size_t presentationWrites() {
        useTopology(kBox);
        return readRequestLog(m_setup.stateFile,
                              "(call = 'scsi' AND opcode = 135) OR (call = 'bmic' AND opcode = 214 AND direction = 2)")
            .size();
    }
    // A new state of the box, as loaded.
    void freshBox() {
        TearDown();
        SetUp();
        useTopology(kBox);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    }
    // How many ACCESS CONTROL IN requests the command sends before its first ACCESS CONTROL OUT,
    // after the commands before it, on a state of its own that the test's state never sees.
    std::size_t accessReadsBeforeFirstWrite(const std::vector<std::string>& arguments,
                                            const std::vector<std::vector<std::string>>& before = {}) {
        kdxtest::CliSetup probe = m_setup;
        probe.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + kBox;
        probe.stateFile = m_directory + "/probe.db";
        kdxtest::runSimTool(probe, "load " + probe.topology);
        for (const std::vector<std::string>& earlier : before) EXPECT_EQ(kdxtest::runCli(probe, earlier).status, 0);
        const std::vector<LoggedRequest> earlier = readRequestLog(probe.stateFile, "call = 'scsi'");
        EXPECT_EQ(kdxtest::runCli(probe, arguments).status, 0);
        const std::vector<LoggedRequest> all = readRequestLog(probe.stateFile, "call = 'scsi'");
        std::size_t reads = 0;
        for (const LoggedRequest& request : std::vector<LoggedRequest>(all.begin() + earlier.size(), all.end())) {
            if (request.opcode == 0x87) return reads;
            if (request.opcode == 0x86) ++reads;
        }
        ADD_FAILURE() << "the command wrote nothing";
        return 0;
    }
    // Faults the request ("scsi 0x86") that comes after `skip` others of it pass unchanged.
    void faultAfter(const std::string& request, std::size_t skip, const std::string& fault) {
        if (skip > 0)
            kdxtest::runSimTool(m_setup,
                                "fault " + request + " " + std::to_string(skip) + " reply=short length=0xFFFFFFFF");
        kdxtest::runSimTool(m_setup, "fault " + request + " 1 " + fault);
    }
};

TEST_F(ModifySsp, SwitchingOffAsksNothingAndSwitchingOnAsksUnlessForced) {
    ASSERT_EQ(sspState(), "Enabled");
    expectRun(kBox, onController({"ssp=off"}), "");
    EXPECT_EQ(sspState(), "Disabled");

    const std::size_t writes = accessWrites();
    for (const char* answer : {"n", "yes", "", " y"}) {
        const kdxtest::CliRun declined = run(kBox, onController({"ssp=on"}), answer);
        EXPECT_EQ(declined.out, kAccessQuestion) << "answer '" << answer << "'";
        EXPECT_EQ(declined.status, 0);
    }
    EXPECT_EQ(accessWrites(), writes) << "a declined question writes nothing";
    EXPECT_EQ(sspState(), "Disabled");

    const kdxtest::CliRun confirmed = run(kBox, onController({"ssp=on"}), "Y\n");
    EXPECT_EQ(confirmed.out, kAccessQuestion);
    EXPECT_EQ(confirmed.status, 0);
    EXPECT_EQ(sspState(), "Enabled");

    expectRun(kBox, onController({"ssp=off"}), "");
    expectRun(kBox, onController({"ssp=on", "forced"}), "");
    EXPECT_EQ(sspState(), "Enabled");
}

// With presentation off, discovery reads which hosts are logged in; switching it on gives the
// first of them an entry. A list of logged-in hosts that is cut short or garbled names no host:
// the box is still read, but the command refuses before anything is written, and presentation
// stays off.
TEST_F(ModifySsp, ALoggedInListThatIsNotWholeGivesNoHostAnEntry) {
    for (const char* fault : {"reply=short length=4", "reply=garbage"}) {
        SCOPED_TRACE(fault);
        freshBox();
        expectRun(kBox, onController({"ssp=off"}), "");
        const std::size_t writes = accessWrites();
        // The header of the list passes; the list itself does not arrive whole.
        faultAfter("bmic 0xD8", 1, fault);
        expectRun(kBox, onController({"ssp=on", "forced"}), kdxtest::kFailedCommandReport, 1);
        EXPECT_EQ(accessWrites(), writes);
        EXPECT_EQ(sspState(), "Disabled");
    }
}

// The probe that tells whether presentation is on gets no answer from the library, or the
// controller does not carry it out: only the box's refusal of the probe key says that presentation
// is on, so switching presentation on does not end as a success with it off. What the box shows
// of its presentation is then not known to be its own, and the command says it did not complete.
TEST_F(ModifySsp, APresentationProbeWithoutAnAnswerSwitchesNothingAndSaysSo) {
    for (const char* fault : {"status=0x80000001", "command=4"}) {
        SCOPED_TRACE(fault);
        freshBox();
        expectRun(kBox, onController({"ssp=off"}), "");
        const std::size_t writes = accessWrites();
        kdxtest::runSimTool(m_setup, std::string("fault scsi 0x86 1 ") + fault);
        expectRun(kBox, onController({"ssp=on", "forced"}), kdxtest::kFailedCommandReport, 1);
        EXPECT_EQ(accessWrites(), writes);
        EXPECT_EQ(sspState(), "Disabled");
        expectRun(kBox, onController({"ssp=on", "forced"}), "");
        EXPECT_EQ(sspState(), "Enabled");
    }
}

// Switching presentation on reads the access list under the system's key just before it gives the
// first online host an entry. When that read fails, for whatever reason, presentation stays off and
// the command says it did not complete.
TEST_F(ModifySsp, ASwitchOnWhoseListReadFailsWritesNothingAndSaysSo) {
    const std::vector<std::string> off = onController({"ssp=off"});
    const std::vector<std::string> on = onController({"ssp=on", "forced"});
    const std::size_t reads = accessReadsBeforeFirstWrite(on, {off});
    ASSERT_GE(reads, 1u);
    for (const char* fault : {"status=0x80000001", "command=4", "reply=short length=4", "reply=garbage"}) {
        SCOPED_TRACE(fault);
        freshBox();
        expectRun(kBox, off, "");
        const std::size_t writes = accessWrites();
        faultAfter("scsi 0x86", reads - 1, fault);
        expectRun(kBox, on, kdxtest::kFailedCommandReport, 1);
        EXPECT_EQ(accessWrites(), writes);
        EXPECT_EQ(sspState(), "Disabled");
    }
}

// Masking reads the access list just before it writes the changed entries. When either of the
// list's two reads fails (the controller aborts it, answers a short transfer without data, cuts
// it short or garbles it), nothing is masked and the command says it did not complete.
TEST_F(ModifySsp, AnAccessListReadThatFailsMasksNothingAndSaysSo) {
    const std::vector<std::string> mask = onDrive({"mask=hostB", "forced"});
    const std::size_t reads = accessReadsBeforeFirstWrite(mask);
    ASSERT_GE(reads, 2u);
    for (std::size_t exchange : {reads - 2, reads - 1}) {
        for (const char* fault : {"command=4", "command=2", "reply=short length=4", "reply=garbage"}) {
            SCOPED_TRACE(std::string(fault) + " on read " + std::to_string(exchange + 1));
            freshBox();
            faultAfter("scsi 0x86", exchange, fault);
            expectRun(kBox, mask, kdxtest::kFailedCommandReport, 1);
            EXPECT_EQ(accessWrites(), 0u);
            expectListing("unmasked", "unmasked");
        }
    }
}

// Discovery's own read of the access list (the second access-control read of the run, after the
// probe) is answered with bytes that are no list: what the box shows of its hosts' access is not
// its own, so nothing is masked and the command says it did not complete.
TEST_F(ModifySsp, AnAccessListThatDiscoveryCouldNotReadMasksNothing) {
    freshBox();
    faultAfter("scsi 0x86", 1, "reply=garbage");
    expectRun(kBox, onDrive({"mask=hostB", "forced"}), kdxtest::kFailedCommandReport, 1);
    EXPECT_EQ(presentationWrites(), 0u);
    expectListing("unmasked", "unmasked");
}

// The second list of logged-in hosts is one a controller may refuse; one that does not arrive
// leaves the hosts it names unknown. Then no presentation write may be made from what the box
// shows: each command says it did not complete, and nothing is written.
TEST_F(ModifySsp, WithTheSecondLoggedInListUnreadNoPresentationWriteIsMade) {
    const std::vector<std::vector<std::string>> commands = {
        onController({"ssp=on", "forced"}), onDrive({"mask=hostB", "forced"}),
        onController({"adapterid=502AB5D5000000EF", "connectionname=hostC"}),
        onController({"connectionname=hostB", "hostmode=Windows"})};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(i);
        freshBox();
        if (i == 0) expectRun(kBox, onController({"ssp=off"}), "");
        kdxtest::runSimTool(m_setup, "fault bmic 0xD8 1 detail=0x1000000 status=0x80000001");
        const std::size_t before = presentationWrites();
        expectRun(kBox, commands[i], kdxtest::kFailedCommandReport, 1);
        EXPECT_EQ(presentationWrites(), before);
    }
    expectListing("unmasked", "unmasked");
}

// The host attributes say which host keeps a mode other than the default; a connection name is
// not removed while its host's mode is not the default. When discovery cannot read them, no host
// is taken for one in the default mode: the command fails and hostA keeps its name.
TEST_F(ModifySsp, AHostAttributeReadThatFailsRemovesNoConnectionName) {
    freshBox();
    kdxtest::runSimTool(m_setup, "fault scsi 0x86 1 action=0x19 command=4");
    expectRun(kBox, onController({"adapterid=502AB5D400000001", "connectionname="}), kdxtest::kFailedCommandReport, 1);
    EXPECT_EQ(presentationWrites(), 0u);
    expectListing("unmasked", "unmasked");
}

// A console line's discovery that could not read every list of logged-in hosts says nothing about
// a later line once the box has no logical drive left and so no presentation to read: switching it
// off is then already done.
TEST_F(ModifySsp, AnUnreadListOfAnEarlierConsoleLineDoesNotStopALaterOne) {
    freshBox();
    kdxtest::runSimTool(m_setup, "fault bmic 0xD8 1 detail=0x1000000 status=0x80000001");
    const kdxtest::CliRun run = kdxtest::runCli(
        m_setup, {}, "ctrl ch=\"lab array\" ld 1 delete forced\nctrl ch=\"lab array\" modify ssp=off\nexit\n");
    const std::string deleted =
        "\nWarning: Deleting an array can cause other array letters to become renamed.\n"
        "         E.g. Deleting array A from arrays A,B,C will result in two remaining\n"
        "         arrays A,B ... not B,C\n\n";
    EXPECT_EQ(run.out.substr(run.out.find("=> ")), "=> " + deleted + "=> => ");
    EXPECT_EQ(run.status, 0);
}

// A box without logical drives does not offer the state operation and shows no presentation state,
// which counts as off: switching it off is already done; switching it on is asked of a device that
// cannot take it.
TEST_F(ModifySsp, ABoxThatDoesNotOfferTheStateOperationIsOffAndCannotBeSwitchedOn) {
    const kdxtest::CliRun deleted = run(kBox, line(kController, {"logicaldrive", "1", "delete", "forced"}));
    ASSERT_EQ(deleted.status, 0) << deleted.out;
    const std::size_t writes = accessWrites();
    expectRun(kBox, onController({"ssp=off"}), "");
    expectRun(kBox, onController({"ssp=on", "forced"}),
              "\nError: An incorrect device was specified for this operation. See help for\n       usage.\n\n", 1);
    EXPECT_EQ(accessWrites(), writes);
}

// The release of the box's lock after a change that was made gets no answer, or an answer that is
// no result the lock command knows: the report says the change was made and that the lock may be
// left to this host, which the next command takes and releases.
TEST_F(ModifySsp, AReleaseWithoutAnAnswerSaysTheChangeWasMadeAndWhatLockItMayLeave) {
    const char kLeft[] =
        "       The command itself completed. The lock may still be held by this host; a\n"
        "       show does not release it, the next command that writes to this storage\n"
        "       system does.\n\n";
    const struct {
        const char* fault;
        std::string report;
    } cases[] = {
        {"status=0x80000001",
         "\nError: An internal error occurred while unlocking KDX Voskar 50 Storage in lab \n       array\n"},
        {"reply=garbage", "\nError: KDX Voskar 50 Storage in lab array could not be unlocked.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        freshBox();
        // The probe and the lock before the command pass; the release after it does not.
        kdxtest::runSimTool(m_setup, "fault bmic 0xD4 2 detail=0x80002400 reply=short length=0xFFFFFFFF");
        kdxtest::runSimTool(m_setup, std::string("fault bmic 0xD4 1 detail=0x80000000 ") + c.fault);
        expectRun(kBox, onController({"ssp=off"}), c.report + kLeft, 1);
        EXPECT_EQ(sspState(), "Disabled");
        expectRun(kBox, onController({"ssp=on", "forced"}), "");
        EXPECT_EQ(sspState(), "Enabled");
    }
}

// The lock a failed release leaves stays with this host through a show, which neither takes nor
// releases it; the next write takes it again and releases it.
TEST_F(ModifySsp, ALockAFailedReleaseLeavesOutlastsAShowAndTheNextWriteReleasesIt) {
    const auto lockHolder = [&] {
        std::string holder;
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_open_v2(m_setup.stateFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT lock_holder FROM storage_systems", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            holder = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return holder;
    };
    const auto lockRequests = [&] {
        return readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = 212").size();
    };
    freshBox();
    kdxtest::runSimTool(m_setup, "fault bmic 0xD4 2 detail=0x80002400 reply=short length=0xFFFFFFFF");
    kdxtest::runSimTool(m_setup, "fault bmic 0xD4 1 detail=0x80000000 status=0x80000001");
    EXPECT_EQ(run(kBox, onController({"ssp=off"})).status, 1);
    ASSERT_EQ(lockHolder(), "this");
    const std::size_t before = lockRequests();
    EXPECT_EQ(run(kBox, line(kController, {"show"})).status, 0);
    EXPECT_EQ(lockRequests(), before);
    EXPECT_EQ(lockHolder(), "this");
    expectRun(kBox, onController({"ssp=on", "forced"}), "");
    EXPECT_GT(lockRequests(), before);
    EXPECT_EQ(lockHolder(), "none");
}

TEST_F(ModifySsp, AStateWriteTheBoxRefusesIsReportedAndChangesNothing) {
    // Refused with the access key and again with the empty key.
    expectRefusedWrite(kBox, "scsi 0x87 2 scsi=2 key=5 asc=0x24 ascq=0", onController({"ssp=off"}));
    EXPECT_EQ(sspState(), "Enabled");
}

// The fixture box's hostB reaches logical drive 1 through its own list, so masking it there takes
// that access away.
TEST_F(ModifySsp, MaskingAsksAndUnmaskingDoesNot) {
    const char kFixture[] = "discovery.json";
    const std::vector<std::string> drive = {"ctrl", "ch=fixture box", "logicaldrive", "1", "modify"};
    const auto expectFixture = [&](const std::string& hostB) {
        expectRun(kFixture, {"ctrl", "ch=fixture box", "show", "ssp"},
                  "\nKDX Voskar 50 Storage in fixture box\n" +
                      sspAdapter("502AB5D400000401", "hostA", "Local", "Online", "Windows") +
                      "      logicaldrive 1 is unmasked\n" +
                      sspAdapter("502AB5D5000004EF", "hostB", "Remote", "Offline", "Server") +
                      "      logicaldrive 1 is " + hostB + "\n\n");
    };
    const auto writes = [&] {
        useTopology(kFixture);
        return readRequestLog(m_setup.stateFile, "call = 'scsi' AND opcode = 135").size();
    };
    expectFixture("unmasked");
    const std::size_t before = writes();
    const kdxtest::CliRun declined = run(kFixture, drive + std::vector<std::string>{"mask=hostB"}, "n\n");
    EXPECT_EQ(declined.out, kAccessQuestion);
    EXPECT_EQ(declined.status, 0);
    EXPECT_EQ(writes(), before) << "a declined question writes nothing";
    expectFixture("unmasked");

    const kdxtest::CliRun confirmed = run(kFixture, drive + std::vector<std::string>{"mask=hostB"}, "y\n");
    EXPECT_EQ(confirmed.out, kAccessQuestion);
    EXPECT_EQ(confirmed.status, 0);
    expectFixture("masked");
    expectRun(kFixture, drive + std::vector<std::string>{"unmask=hostB"}, "");
    expectFixture("unmasked");
    expectRun(kFixture, drive + std::vector<std::string>{"mask=502AB5D5000004EF", "forced"}, "");
    expectFixture("masked");
    expectRun(kFixture, drive + std::vector<std::string>{"unmask=all"}, "");
    expectFixture("unmasked");
    // Masking no one takes nothing away; unmasking no one leaves everyone masked.
    expectRun(kFixture, drive + std::vector<std::string>{"mask=none"}, "");
    expectRun(kFixture, drive + std::vector<std::string>{"unmask=none"}, kAccessQuestion);
    expectFixture("unmasked");
}

// The connection names hang on the storage system's initiators. With hostB named "none", "none"
// names that host: masking it takes its access away and asks, and unmasking it asks nothing.
TEST_F(ModifySsp, AHostNamedNoneIsMaskedByThatNameWithTheQuestion) {
    expectRun(kBox, onController({"connectionname=none", "adapterid=502AB5D5000000EF"}), "");
    const std::size_t before = accessWrites();
    const kdxtest::CliRun masked = run(kBox, onDrive({"mask=none"}), "n\n");
    EXPECT_EQ(masked.out, kAccessQuestion);
    EXPECT_EQ(masked.status, 0);
    EXPECT_EQ(accessWrites(), before) << "a declined question writes nothing";
    const kdxtest::CliRun unmasked = run(kBox, onDrive({"unmask=none"}), "n\n");
    EXPECT_EQ(unmasked.out.rfind("\nWarning: \"none\" has been detected as an existing connection name.", 0), 0u)
        << unmasked.out;
    EXPECT_EQ(unmasked.out.find("Continue? (y/n)"), std::string::npos) << unmasked.out;
    EXPECT_EQ(unmasked.status, 0);
}

// On the lab array both hosts start out reaching every logical drive. Each line's change is seen
// by the next listing: by connection name, by adapter id, "all", and "none" (masking no one
// unmasks everyone; unmasking no one masks everyone).
TEST_F(ModifySsp, OnTheLabArrayEveryMaskAndUnmaskIsSeenByTheNextListing) {
    struct Step {
        std::vector<std::string> words;
        std::string hostA;
        std::string hostB;
    };
    const std::vector<Step> steps = {
        {{"mask=hostB", "forced"}, "unmasked", "masked"},
        {{"mask=hostB", "forced"}, "unmasked", "masked"},
        {{"unmask=hostB"}, "unmasked", "unmasked"},
        {{"mask=502AB5D400000001", "forced"}, "masked", "unmasked"},
        {{"unmask=502AB5D400000001"}, "unmasked", "unmasked"},
        {{"mask=502AB5D5000000EF", "forced"}, "unmasked", "masked"},
        {{"unmask=502AB5D5000000EF", "mask=hostA", "forced"}, "masked", "unmasked"},
        {{"unmask=all"}, "unmasked", "unmasked"},
        {{"mask=all", "forced"}, "masked", "masked"},
        {{"mask=none"}, "unmasked", "unmasked"},
        {{"unmask=none", "forced"}, "masked", "masked"},
        {{"unmask=hostA,hostB"}, "unmasked", "unmasked"},
    };
    expectListing("unmasked", "unmasked");
    for (const Step& step : steps) {
        const kdxtest::CliRun result = run(kBox, onDrive(step.words));
        std::string typed;
        for (const std::string& word : step.words) typed += word + " ";
        EXPECT_EQ(result.out, "") << typed;
        EXPECT_EQ(result.status, 0) << typed;
        EXPECT_EQ(run(kBox, line(kController, {"show", "ssp"})).out, listing(step.hostA, step.hostB)) << typed;
    }
}

// A host that reaches every logical drive and is masked from one of them keeps the others.
TEST_F(ModifySsp, MaskingOneDriveOfAHostThatReachesEveryDriveLeavesItTheOthers) {
    m_setup.topology = std::string(KDX_SOURCE_DIR) + "/tests/e2e/two-volume-box.json";
    m_setup.stateFile = m_directory + "/two-volume-box.db";
    const std::vector<std::string> box = {"ctrl", "ch=two volumes"};
    const auto expectTwoVolumes = [&](const std::string& hostB1, const std::string& hostB2) {
        const kdxtest::CliRun shown = kdxtest::runCli(m_setup, line(box, {"show", "ssp"}));
        EXPECT_EQ(shown.out, "\nKDX Voskar 50 Storage in two volumes\n" +
                                 sspAdapter("502AB5D400000601", "hostA", "Local", "Online", "Windows") +
                                 "      logicaldrive 1 is unmasked\n      logicaldrive 2 is unmasked\n" +
                                 sspAdapter("502AB5D5000006EF", "hostB", "Remote", "Online", "Server") +
                                 "      logicaldrive 1 is " + hostB1 + "\n      logicaldrive 2 is " + hostB2 + "\n\n");
    };
    expectTwoVolumes("unmasked", "unmasked");
    const kdxtest::CliRun masked = kdxtest::runCli(m_setup, line(box, {"ld", "1", "modify", "mask=hostB", "forced"}));
    EXPECT_EQ(masked.out, "");
    EXPECT_EQ(masked.status, 0);
    expectTwoVolumes("masked", "unmasked");
    kdxtest::runCli(m_setup, line(box, {"ld", "2", "modify", "mask=hostB", "forced"}));
    expectTwoVolumes("masked", "masked");
    kdxtest::runCli(m_setup, line(box, {"ld", "1", "modify", "unmask=hostB"}));
    expectTwoVolumes("unmasked", "masked");
}

TEST_F(ModifySsp, ParameterChecksAndTheirMessages) {
    struct Case {
        std::vector<std::string> line;
        std::string output;
        int status;
    };
    const std::string entered = "\nCommand Line Entered: \n   ";
    const std::vector<Case> cases = {
        {line(kController, {"modify"}), error("Expecting \"<target> modify [param[=value]]\""), 1},
        {onController({"ssp"}), error("Syntax error at \"ssp\""), 1},
        {onController({"ssp=maybe"}), error("maybe"), 1},
        {onController({"ssp=on", "rebuildpriority=high"}),
         entered + "controller chassisname=\"lab array\" modify ssp=on rebuildpriority=high\n" +
             error("\"rebuildpriority\"  See help for usage."),
         1},
        // Only the first parameter picks the group: "forced" first, or a word of no group, does
        // nothing at all.
        {onController({"forced", "ssp=on"}), "", 0},
        {onController({"drivetype=sas"}), "", 0},
        {onDrive({"mask=all", "rebuildpriority=high"}),
         entered + "controller chassisname=\"lab array\" logicaldrive 1 modify mask=\"all\" rebuildpriority=high\n" +
             error("\"rebuildpriority\"  See help for usage."),
         1},
        {onController({"hostmode=Default"}), error("See help for command usage."), 1},
        {onController({"adapterid=502AB5D400000001"}), error("See help for command usage."), 1},
        {onDrive({"adapterid=502AB5D400000001", "connectionname=Host1"}),
         error("The specified target must be a controller."), 1},
        {onController({"adapterid=502AB5D400000001", "connectionname=Host1", "forced"}),
         entered +
             "controller chassisname=\"lab array\" modify adapterid=\"502AB5D400000001\" "
             "connectionname=\"Host1\" forced\n" +
             error("\"forced\"  See help for usage."),
         1},
        {onController({"hostmode=Server", "connectionname=nobody"}),
         error("Specifier nobody was not found. Could not change hostmode."), 1},
    };
    run(kBox, line(kController, {"show"}));
    const std::size_t writes = accessWrites();
    for (const Case& c : cases) {
        const kdxtest::CliRun result = run(kBox, c.line);
        std::string typed;
        for (const std::string& word : c.line) typed += word + " ";
        EXPECT_EQ(result.out, c.output) << typed;
        EXPECT_EQ(result.status, c.status) << typed;
    }
    EXPECT_EQ(accessWrites(), writes);
    expectListing("unmasked", "unmasked");
}

TEST_F(ModifySsp, AHostModeQueryListsTheModesAndChangesNothing) {
    expectRun(kBox, onController({"adapterid=502AB5D400000001", "hostmode=?"}),
              "\nAvailable options are:\n   Default (default value)\n   Windows (current value)\n   Server\n"
              "   Workstation\n   Cluster\n   Virtual\n   Legacy\n\n");
    expectListing("unmasked", "unmasked");
}

// Setting a host mode writes the host attributes, then writes the connection-name table back as
// it read it. When that write-back fails, hostB has its new mode already: the error says so.
TEST_F(ModifySsp, AHostModeWhoseNameTableWriteBackFailsSaysTheModeWasChanged) {
    for (const char* fault : {"command=4", "status=0x80000001"}) {
        SCOPED_TRACE(fault);
        freshBox();
        kdxtest::runSimTool(m_setup, std::string("fault bmic 0xD6 1 ") + fault);
        const std::string failed = kdxtest::kFailedCommandReport;
        expectRun(kBox, onController({"connectionname=hostB", "hostmode=Windows"}),
                  failed.substr(0, failed.size() - 1) +
                      "       Completed before the failure: the host mode of 502AB5D5000000EF was\n"
                      "       changed.\n\n",
                  1);
        expectRun(kBox, line(kController, {"show", "ssp"}),
                  "\nKDX Voskar 50 Storage in lab array\n" +
                      sspAdapter("502AB5D400000001", "hostA", "Local", "Online", "Windows") +
                      "      logicaldrive 1 is unmasked\n" +
                      sspAdapter("502AB5D5000000EF", "hostB", "Remote", "Online", "Windows") +
                      "      logicaldrive 1 is unmasked\n\n");
    }
}

TEST_F(ModifySsp, HostModeAndConnectionNameTakeExactlyOneController) {
    // The host's own controller and the storage system's are both selected.
    expectRun("discovery.json", {"ctrl", "all", "modify", "connectionname=Host1", "adapterid=502AB5D400000401"},
              error("Only one controller can be specified for this operation."), 1);
}

}  // namespace
