#include "tests/sim/sim_fixture.h"

#include "commands/structures/physical_drive_structures.h"
#include "sim/state/request_log_batch.h"
#include "sim/state/sim_database.h"
#include "sim/topology/topology_loader.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

namespace {

constexpr uint8_t kIdentifyController = 0x11;

class SimState : public SimFixture {
protected:
    // Runs work in a child process and returns its exit status. The child ends without the exit
    // handlers, as a killed process would, having written its log rows itself.
    template <class Work>
    int inChild(Work work) {
        pid_t pid = fork();
        if (pid == 0) {
            const int status = work();
            m_lib.flushLog();
            _exit(status);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    size_t physicalDriveCount() { return children(firstLocalController(), InfoMgr::kEnumPhysicalDrives).size(); }

    // Whether the drive at the device index works, as its identify record says; -1 when unanswered.
    int works(IMHANDLE controller, uint32_t index) {
        constexpr uint8_t kIdentifyPhysicalDrive = 0x15, kDeviceWorks = 0x01;
        BmicAnswer a = deviceBmic(controller, kIdentifyPhysicalDrive, index, sizeof(_PHYSICAL_DRIVE_STATUS));
        if (a.status != 0 || a.record.bScsiStatus != 0) return -1;
        return a.data[offsetof(_PHYSICAL_DRIVE_STATUS, bDeviceFlags)] & kDeviceWorks;
    }

    int failDrive(IMHANDLE controller, uint16_t index) {
        constexpr uint8_t kFailPhysicalDrive = 0xF1;
        std::vector<uint8_t> record(sizeof(_FAIL_PHYSICAL_DRIVE_OPERATION), 0);
        std::memcpy(record.data() + offsetof(_FAIL_PHYSICAL_DRIVE_OPERATION, wPhysicalDrive), &index, sizeof(index));
        BmicAnswer a = bmicWrite(controller, kFailPhysicalDrive, 0, 0, record);
        return a.status == 0 && a.record.bScsiStatus == 0 ? 0 : 1;
    }
};

TEST_F(SimState, ChangesOfOneProcessAreSeenByTheNext) {
    useTopology("default");
    ASSERT_EQ(runCli("fault bmic 0x11 1 scsi=2 key=6 asc=0x29"), 0);
    // A second process meets the fault the first one injected and uses it up.
    EXPECT_EQ(inChild([this] {
                  BmicAnswer a = bmic(firstLocalController(), kIdentifyController, 0, 0, 512);
                  return a.record.bScsiStatus == 2 && a.senseKey() == 6 ? 0 : 1;
              }),
              0);
    BmicAnswer after = bmic(firstLocalController(), kIdentifyController, 0, 0, 512);
    EXPECT_EQ(after.record.bScsiStatus, 0);
    EXPECT_EQ(query("SELECT count(DISTINCT pid) FROM request_log"), std::vector<std::string>{"2"});
}

TEST_F(SimState, LoadingATopologyReplacesTheWholeState) {
    useTopology("default");
    bmic(firstLocalController(), kIdentifyController, 0, 0, 512);
    ASSERT_EQ(runCli(std::string("load ") + KDXSIM_TOPOLOGY_DIR + "/large.json"), 0);
    EXPECT_EQ(physicalDriveCount(), 146u);
    EXPECT_TRUE(query("SELECT seq FROM request_log").empty());
}

// The rows a process keeps back belong to the state it read: once another process has loaded a
// topology anew, they are written neither when the log is next read nor with the next request.
TEST_F(SimState, RowsKeptFromAStateLoadedAnewAreNeverWritten) {
    useTopology("default");
    bmic(firstLocalController(), kIdentifyController, 0, 0, 512);
    loadTopology("variety");
    EXPECT_TRUE(query("SELECT seq FROM request_log").empty());
    bmic(firstLocalController(), kIdentifyController, 0, 0, 512);
    bmic(firstLocalController(), kIdentifyController, 0, 0, 512);
    loadTopology("default");
    bmic(firstLocalController(), kIdentifyController, 0, 0, 512);
    EXPECT_EQ(query("SELECT count(*) FROM request_log"), std::vector<std::string>{"1"});
}

// A request whose transaction is rolled back leaves no row, as a row inserted in it would not have
// stayed; the row of the next request, whose transaction commits, is written.
TEST_F(SimState, TheRowOfATransactionRolledBackIsNotLogged) {
    useTopology("default");
    Sim::Database db(m_dbPath);
    Sim::RequestLogBatch log(db);
    const auto keep = [&db, &log](int64_t opcode) {
        Sim::RequestLogRow row;
        row.request.call = "bmic";
        row.request.opcode = opcode;
        log.add(db.stateVersion().schema, row);
    };
    {
        Sim::Transaction rolledBack(db, Sim::Transaction::Kind::Write);
        keep(0x11);
    }
    {
        Sim::Transaction committed(db, Sim::Transaction::Kind::Write);
        keep(0x12);
        committed.commit();
    }
    log.flush();
    EXPECT_EQ(query("SELECT printf('%x', opcode) FROM request_log"), std::vector<std::string>{"12"});
}

TEST_F(SimState, ProcessKilledInsideAWriteLeavesThePreviousState) {
    useTopology("default");
    ASSERT_EQ(physicalDriveCount(), 12u);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        Sim::Database db(m_dbPath);
        Sim::Transaction transaction(db, Sim::Transaction::Kind::Write);
        db.exec("DELETE FROM physical_drives");
        db.exec("INSERT INTO physical_drives(controller_id, number) VALUES(1, 100), (1, 101)");
        char byte = 1;
        (void)write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(physicalDriveCount(), 12u);
    // The write lock died with the process: the next write goes through.
    BmicAnswer a = bmic(firstLocalController(), kIdentifyController, 0, 0, 512);
    EXPECT_EQ(a.status, 0u);
    EXPECT_EQ(query("SELECT count(*) FROM request_log"), std::vector<std::string>{"1"});
}

TEST_F(SimState, ConcurrentProcessesShareOneLogAndUseEachFaultExactlyOnce) {
    useTopology("default");
    constexpr int kProcesses = 4;
    constexpr int kRequests = 25;
    constexpr int kFaults = 10;
    ASSERT_EQ(runCli("fault bmic 0x11 " + std::to_string(kFaults) + " scsi=2 key=2 asc=0x3A"), 0);
    std::vector<pid_t> pids;
    int counts[2];
    ASSERT_EQ(pipe(counts), 0);
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            unsigned char faulted = 0;
            IMHANDLE controller = firstLocalController();
            for (int i = 0; i < kRequests; ++i) {
                BmicAnswer a = bmic(controller, kIdentifyController, 0, 0, 512);
                if (a.status != 0) _exit(1);
                faulted += a.record.bScsiStatus == 2;
            }
            (void)write(counts[1], &faulted, 1);
            m_lib.flushLog();
            _exit(0);
        }
        pids.push_back(pid);
    }
    close(counts[1]);  // a child that fails leaves the pipe short instead of blocking the read
    int faulted = 0;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    unsigned char count = 0;
    for (size_t reports = 0; reports < pids.size(); ++reports) {
        ASSERT_EQ(::read(counts[0], &count, 1), 1);
        faulted += count;
    }
    close(counts[0]);
    EXPECT_EQ(faulted, kFaults);
    EXPECT_EQ(query("SELECT count(*) FROM request_log WHERE opcode = 17"),
              std::vector<std::string>{std::to_string(kProcesses * kRequests)});
    EXPECT_EQ(query("SELECT count(*) FROM request_log WHERE scsi_status = 2"),
              std::vector<std::string>{std::to_string(kFaults)});
    EXPECT_EQ(query("SELECT count(DISTINCT pid) FROM request_log"),
              std::vector<std::string>{std::to_string(kProcesses)});
}

TEST_F(SimState, RequestLogRecordsEachControlRequest) {
    useTopology("default");
    IMHANDLE controller = firstLocalController();
    bmic(controller, 0x15, 6u << 24, 0x0100, 2048);
    bmic(controller, 0x50, 0, 2, 512);
    EXPECT_EQ(query("SELECT printf('%s %x %x %x %d %d', call, opcode, detail, unit, length, scsi_status)"
                    " FROM request_log ORDER BY seq"),
              (std::vector<std::string>{"bmic 15 6000000 100 2048 2", "bmic 50 0 2 512 0"}));
}

// A process that reads, fails a drive and reads again, then ends as the case says: the log holds
// every request up to the write, which the controller took, and after a normal end every request.
TEST_F(SimState, AnEndedProcessLeavesInTheLogEveryWriteItsControllerTookAndEachRequestBeforeIt) {
    const std::vector<std::string> upToTheWrite = {"11", "15", "f1"};
    const std::vector<std::string> every = {"11", "15", "f1", "15", "11"};
    struct Case {
        const char* end;
        bool killed;
        const std::vector<std::string>& logged;
    };
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's leak check gives the exit of a forked test process a status of its own.
    const std::vector<Case> cases = {{"killed", true, upToTheWrite}};
#else
    const std::vector<Case> cases = {{"killed", true, upToTheWrite}, {"exited", false, every}};
#endif
    useTopology("default");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        ASSERT_NO_FATAL_FAILURE(loadTopology("default"));
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            IMHANDLE controller = firstLocalController();
            bmic(controller, kIdentifyController, 0, 0, 512);
            works(controller, 3);
            const int failed = failDrive(controller, 3);
            works(controller, 3);
            bmic(controller, kIdentifyController, 0, 0, 512);
            if (!c.killed) std::exit(failed);
            char byte = 1;
            (void)write(ready[1], &byte, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        int status = 0;
        if (c.killed) {
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
            kill(pid, SIGKILL);
        }
        waitpid(pid, &status, 0);
        close(ready[0]);
        if (!c.killed) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::vector<std::string> logged = query("SELECT printf('%x', opcode) FROM request_log ORDER BY seq");
        if (c.killed && logged.size() > c.logged.size()) logged.resize(c.logged.size());
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(works(firstLocalController(), 3), 0);
    }
}

TEST_F(SimState, FaultsAnswerByKindAndCanFailBelowTheController) {
    useTopology("default");
    IMHANDLE controller = firstLocalController();
    ASSERT_EQ(runCli("fault bmic 0x50 1 status=0x8000000D"), 0);
    ASSERT_EQ(runCli("fault scsi 0x00 1 scsi=2 key=6 asc=0x29"), 0);
    ASSERT_NE(runCli("fault bmic 0x50 1 colour=3"), 0);
    EXPECT_EQ(bmic(controller, 0x11, 0, 0, 512).record.bScsiStatus, 0);  // other opcodes untouched
    EXPECT_EQ(bmic(controller, 0x50, 0, 0, 512).status, InfoMgr::kStatusBufferOverrun);
    EXPECT_EQ(bmic(controller, 0x50, 0, 0, 512).status, 0u);
    EXPECT_EQ(query("SELECT printf('%x', result) FROM request_log WHERE opcode = 80 ORDER BY seq"),
              (std::vector<std::string>{"8000000d", "0"}));
}

// What a process keeps of the state between its requests (rows it read, that no fault is pending)
// holds only while nobody changes the state: a change by another process, or by the process
// itself, is met by its next request.
// Few drives asked (each read alone) and every drive asked (the controller's drives read at once).
TEST_F(SimState, ADriveAnotherProcessFailedIsReadFailed) {
    useTopology("large");
    const IMHANDLE controller = firstLocalController();
    const uint32_t drives = static_cast<uint32_t>(children(controller, InfoMgr::kEnumPhysicalDrives).size());
    ASSERT_GT(drives, 100u);
    // Drive 1 fails after two drives were asked, the last one after all of them were.
    for (const uint32_t asked : {2u, drives}) {
        SCOPED_TRACE(asked);
        const uint32_t failed = asked - 1;
        for (uint32_t index = 0; index < asked; ++index)
            ASSERT_EQ(works(controller, index), index == 1 && asked > 2 ? 0 : 1) << index;
        ASSERT_EQ(inChild([&] { return failDrive(controller, static_cast<uint16_t>(failed)); }), 0);
        EXPECT_EQ(works(controller, failed), 0);
        EXPECT_EQ(works(controller, failed + 1 < drives ? failed + 1 : 0), 1);
    }
}

TEST_F(SimState, ADriveTheProcessFailedItselfIsReadFailed) {
    useTopology("large");
    const IMHANDLE controller = firstLocalController();
    for (uint32_t index = 0; index < 146; ++index) ASSERT_EQ(works(controller, index), 1) << index;
    ASSERT_EQ(failDrive(controller, 7), 0);
    EXPECT_EQ(works(controller, 7), 0);
    EXPECT_EQ(works(controller, 8), 1);
}

TEST_F(SimState, AFaultAddedBetweenTwoRequestsMeetsTheSecond) {
    useTopology("default");
    const IMHANDLE controller = firstLocalController();
    ASSERT_EQ(bmic(controller, kIdentifyController, 0, 0, 512).record.bScsiStatus, 0);
    ASSERT_EQ(runCli("fault bmic 0x11 1 scsi=2 key=6 asc=0x29"), 0);
    const BmicAnswer faulted = bmic(controller, kIdentifyController, 0, 0, 512);
    EXPECT_EQ(faulted.record.bScsiStatus, 2);
    EXPECT_EQ(faulted.senseKey(), 6);
    EXPECT_EQ(bmic(controller, kIdentifyController, 0, 0, 512).record.bScsiStatus, 0) << "the fault was used up";
}

TEST_F(SimState, AStateLoadedByAnotherProcessIsAnsweredFromThen) {
    useTopology("default");
    const IMHANDLE controller = firstLocalController();
    ASSERT_EQ(serialOf(controller), "KDXC00001");
    ASSERT_EQ(works(controller, 0), 1);
    loadTopology("variety");
    EXPECT_EQ(serialOf(firstLocalController()), "KDXC10001");
    EXPECT_NE(serialOf(controller), "KDXC00001") << "a controller of the state before";
}

}  // namespace
