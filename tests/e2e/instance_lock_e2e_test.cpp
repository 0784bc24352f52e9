// The single-instance lock of the real program across runs: a hold that a killed run left behind
// is told from a live one, reported, released and taken by the next run (by one run only when
// two find it), and the lock itself stays the same semaphore; a holder the run may not signal is
// taken for a live one; a lock the run may not operate is told from a held one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/config_write_fixture.h"

namespace {

using kdxtest::ldListing;
using kdxtest::seededListing;

class InstanceLock : public kdxtest::ConfigWriteTest {
protected:
    void SetUp() override {
        ConfigWriteTest::SetUp();
        answer({"ctrl", "slot=4", "show"}, "");
        m_key = ftok((m_directory + "/TSLKDX_MUTEX").c_str(), 0);
    }
    int lockSet() const { return semget(m_key, 1, 0); }
    int lockValue() const { return semctl(lockSet(), 0, GETVAL); }
    unsigned lockPermissions() const {
        semid_ds status = {};
        semctl(lockSet(), 0, IPC_STAT, &status);
        return status.sem_perm.mode & 0777;
    }

    // Leaves the lock held by a run that was killed while it held it.
    void leaveStaleHold() {
        kdxtest::OpenConsole killed(m_setup, {"ctrl", "slot=4", "delete"});
        ASSERT_TRUE(killed.waitFor("Continue? (y/n) "));
        ASSERT_EQ(killed.interrupt(SIGKILL), 128 + SIGKILL);
        ASSERT_EQ(lockValue(), 1);
    }

    key_t m_key = -1;
};

// True once the process waits for the flock of the file (a line "N: -> FLOCK ADVISORY WRITE pid
// major:minor:inode ..." of /proc/locks), within twenty seconds.
bool waitsForFlock(int pid, int file) {
    struct stat status = {};
    if (fstat(file, &status) != 0) return false;
    const std::string inode = ":" + std::to_string(status.st_ino);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            std::istringstream words(line);
            std::string number, arrow, kind, mode, access, holder, identity;
            words >> number >> arrow >> kind >> mode >> access >> holder >> identity;
            const bool ofFile = identity.size() > inode.size() &&
                                identity.compare(identity.size() - inode.size(), inode.size(), inode) == 0;
            if (arrow == "->" && kind == "FLOCK" && holder == std::to_string(pid) && ofFile) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

const std::string kAlreadyRunning =
    "\n" + kdxtest::error(
               "Another instance of KDX is already running (possibly a service). Please \n       terminate the "
               "KDX application before running the KDX CLI. Press ENTER to\n       exit.");

TEST_F(InstanceLock, AWriteAfterARunKilledMidCommandReleasesTheStaleHoldAndSucceeds) {
    int killedPid = -1;
    {
        kdxtest::OpenConsole killed(m_setup, {"ctrl", "slot=4", "delete"});
        killedPid = killed.pid();
        ASSERT_TRUE(killed.waitFor("Continue? (y/n) "));
        EXPECT_EQ(killed.interrupt(SIGKILL), 128 + SIGKILL);
    }
    const int set = lockSet();
    ASSERT_GE(set, 0);
    EXPECT_EQ(lockValue(), 1) << "the killed run could not give the lock back";

    const kdxtest::CliRun write = answer({"ctrl", "slot=4", "ld", "10", "delete", "forced"}, "");
    EXPECT_EQ(write.err, "kdxcli: the instance lock TSLKDX_MUTEX was left held by process " +
                             std::to_string(killedPid) + ", which no longer exists; it has been released.\n");
    EXPECT_EQ(write.out, "");
    EXPECT_EQ(write.status, 0);

    const kdxtest::CliRun listing = answer({"ctrl", "slot=4", "ld", "all", "show"}, "");
    EXPECT_EQ(listing.out, ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}}, {"B", {"6 (194.5 GB, RAID 5, OK)"}}}));
    EXPECT_EQ(listing.err, "") << "only a stale hold is reported";
    EXPECT_EQ(lockSet(), set) << "the same semaphore, neither removed nor made again";
    EXPECT_EQ(lockValue(), 0);
    EXPECT_EQ(lockPermissions(), 0u);
}

// Two runs find the same stale hold while the test keeps the file under whose flock a hold is
// taken over: both wait for it. Let go, one takes the hold; the other must then find the lock held
// by that live process and be refused, not release it and write as well.
TEST_F(InstanceLock, OfTwoRunsThatFindTheSameStaleHoldOnlyOneTakesIt) {
    ASSERT_NO_FATAL_FAILURE(leaveStaleHold());
    // Not handed to the runs, whose copies would keep the flock.
    const int takeover = open((m_directory + "/TSLKDX_MUTEX.takeover").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(takeover, LOCK_EX), 0);
    kdxtest::OpenConsole first(m_setup, {"ctrl", "slot=4", "delete"});
    kdxtest::OpenConsole second(m_setup, {"ctrl", "slot=4", "delete"});
    const bool bothWait = waitsForFlock(first.pid(), takeover) && waitsForFlock(second.pid(), takeover);
    close(takeover);
    ASSERT_TRUE(bothWait) << "a run took the stale hold over without the takeover file's flock";

    const std::vector<std::string> ends = {"Continue? (y/n) ", kAlreadyRunning};
    const int firstEnd = first.waitForAny(ends);
    const int secondEnd = second.waitForAny(ends);
    ASSERT_NE(firstEnd, -1);
    ASSERT_NE(secondEnd, -1);
    EXPECT_NE(firstEnd, secondEnd) << "both runs hold the lock, or neither";
    EXPECT_EQ(lockValue(), 1);
}

TEST_F(InstanceLock, ALiveHolderMidCommandStillRefusesAWrite) {
    {
        kdxtest::OpenConsole holder(m_setup, {"ctrl", "slot=4", "delete"});
        ASSERT_TRUE(holder.waitFor("Continue? (y/n) "));
        const kdxtest::CliRun refused = answer({"ctrl", "slot=4", "ld", "10", "delete", "forced"}, "\n");
        EXPECT_EQ(refused.out, kAlreadyRunning);
        EXPECT_EQ(refused.err, "");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(lockValue(), 1);
    }
    EXPECT_EQ(logicalDrives(), seededListing()) << "neither the refused write nor the unanswered delete ran";
    EXPECT_EQ(lockValue(), 0);
}

// True once the process waits in a read of its standard input (its system call, as
// /proc/<pid>/syscall gives it, is read on descriptor 0), within twenty seconds.
bool readsStandardInput(int pid) {
    const std::string reading = std::to_string(SYS_read) + " 0x0 ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string call;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/syscall"), call);
        if (call.rfind(reading, 0) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// What a terminal shows, with its line ends as the program wrote them.
std::string withoutReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The question "Press ENTER to exit." waits for its answer only where someone can see it and
// answer: with standard input and output both terminals. Any other run ends at once with the same
// report and status, its input left open: piped on (`| tail -1`), sent to a file, or fed by one.
TEST_F(InstanceLock, ARunRefusedForAnotherInstanceWaitsForEnterOnlyAtATerminal) {
    kdxtest::OpenConsole holder(m_setup, {"ctrl", "slot=4", "delete"});
    ASSERT_TRUE(holder.waitFor("Continue? (y/n) "));
    const std::vector<std::string> write = {"ctrl", "slot=4", "ld", "10", "delete", "forced"};
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        kdxtest::Terminal terminal;
        std::string before;
    } cases[] = {
        {"a write from a pipe to a pipe", write, kdxtest::Terminal::None, ""},
        {"a write from a terminal to a pipe", write, kdxtest::Terminal::Input, ""},
        {"a write from a pipe to a terminal", write, kdxtest::Terminal::Output, ""},
        {"the console from a terminal to a pipe", {}, kdxtest::Terminal::Input, "Detecting Controllers..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kdxtest::OpenConsole refused(m_setup, c.arguments, c.terminal);
        const kdxtest::CliRun run = refused.awaitEnd();
        ASSERT_NE(run.status, -1) << "the run waited for an answer nobody could see the question of";
        const std::string out = withoutReturns(run.out);
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.before.size() + kAlreadyRunning.size())),
                  c.before + kAlreadyRunning);
        EXPECT_EQ(run.status, 1);
    }

    kdxtest::OpenConsole asked(m_setup, write, kdxtest::Terminal::Both);
    ASSERT_TRUE(asked.waitFor("Press ENTER to"));
    EXPECT_TRUE(readsStandardInput(asked.pid())) << "at a terminal the run waits for ENTER";
    ASSERT_TRUE(asked.send("\n"));
    const kdxtest::CliRun answered = asked.awaitEnd();
    EXPECT_EQ(answered.status, 1);
    EXPECT_EQ(lockValue(), 1) << "the holder keeps the lock";
    EXPECT_EQ(logicalDrives(), seededListing()) << "no refused run wrote";
}

// A holder the run may not signal (another user's process, and the run without CAP_KILL) may be
// alive: only a process the system says does not exist has ended.
TEST_F(InstanceLock, AHolderTheRunMayNotSignalIsTakenForALiveOne) {
    const int set = lockSet();
    ASSERT_GE(set, 0);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        sembuf hold = {0, 1, 0};
        if (semop(set, &hold, 1) != 0 || setuid(65534) != 0) _exit(1);
        char byte = 'h';
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        close(release[1]);
        while (read(release[0], &byte, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the holder could not take the lock as another user";
    close(ready[0]);

    const kdxtest::CliRun refused =
        kdxtest::runCliPrepared(m_setup, {"ctrl", "slot=4", "ld", "10", "delete", "forced"}, [] {
            if (prctl(PR_CAPBSET_DROP, CAP_KILL, 0, 0, 0) != 0) _exit(121);
        });
    EXPECT_EQ(semctl(set, 0, GETPID), holder);
    close(release[1]);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(refused.out, kAlreadyRunning);
    EXPECT_EQ(refused.err, "");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(logicalDrives(), seededListing());
}

TEST_F(InstanceLock, AWriteWithoutTheRightToOperateTheLockSaysItCannotBeReachedAndWhy) {
    m_setup.ipcOwner = false;
    const kdxtest::CliRun refused = answer({"ctrl", "slot=4", "ld", "10", "delete", "forced"}, "");
    EXPECT_EQ(refused.out,
              kdxtest::error("The single-instance lock TSLKDX_MUTEX cannot be reached: Permission\n"
                             "       denied (its semaphore can be operated only by a process exempt from IPC \n"
                             "       permission checks, with CAP_IPC_OWNER)."));
    EXPECT_EQ(refused.status, 1);
    // A line that only reads still runs.
    const kdxtest::CliRun shown = config({"ctrl", "slot=4", "ld", "all", "show"});
    EXPECT_EQ(shown.out, seededListing());
    EXPECT_EQ(shown.status, 0);
    m_setup.ipcOwner = true;
}

// The folders right under /tmp that the run needs: the test's own, and the program's, the
// library's and the topology's when the tree was built under /tmp.
std::vector<std::string> foldersUnderTmp(const std::vector<std::string>& paths) {
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        if (path.rfind("/tmp/", 0) != 0) continue;
        const std::string folder = path.substr(0, path.find('/', 5));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

// In the run's process, before the program replaces it: an IPC namespace and a /run and /tmp of
// its own (the folders the run needs bound back into that /tmp), and the lock of key -1, which
// every run without a lock directory shares, held by a process that has ended, whose number goes
// to a file.
void staleHoldInAWorldOfItsOwn(const std::string& directory, const kdxtest::CliSetup& setup,
                               const std::function<void()>& prepare) {
    const std::vector<std::string> folders =
        foldersUnderTmp({directory, KDX_CLI, KDX_SIM_LIBRARY_DIR, setup.topology, setup.stateFile});
    // Opened inside the new mount namespace: a bind mount takes its source from there only.
    std::vector<int> kept;
    bool own =
        unshare(CLONE_NEWIPC | CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    for (const std::string& folder : folders) {
        kept.push_back(own ? open(folder.c_str(), O_PATH | O_DIRECTORY) : -1);
        own = own && kept.back() >= 0;
    }
    own = own && mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0 &&
          mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0;
    for (size_t i = 0; own && i < folders.size(); ++i)
        own = mkdir(folders[i].c_str(), 0700) == 0 && mount(("/proc/self/fd/" + std::to_string(kept[i])).c_str(),
                                                            folders[i].c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (!own) _exit(123);
    for (const int fd : kept) close(fd);
    const pid_t holder = fork();
    if (holder == 0) {
        sembuf hold = {0, 1, 0};
        const int set = semget(-1, 1, IPC_CREAT);
        _exit(set >= 0 && semop(set, &hold, 1) == 0 ? 0 : 1);
    }
    int status = 0;
    if (waitpid(holder, &status, 0) != holder || status != 0) _exit(123);
    std::ofstream(directory + "/holder") << holder;
    prepare();
}

// Without a lock directory the takeover file lies in /run/kdx/, a folder that only the
// administrator may write; the run makes it. Another user could make a file in the shared
// temporary folder first and so block every takeover: such a file no longer counts. A /run/kdx
// that another user made first is refused, with the reason: the stale hold stays and the write is
// refused as while another instance runs.
TEST_F(InstanceLock, WithoutALockDirectoryTheTakeoverFolderIsOneOnlyTheAdministratorMayWrite) {
    // Only the run under test goes without a lock directory, in an IPC namespace of its own; the
    // test's own reads keep its lock, so that none of them makes the lock that such runs share.
    kdxtest::CliSetup withoutLockDirectory = m_setup;
    withoutLockDirectory.lockDir.clear();
    const std::string released = ", which no longer exists; it has been released.\n";
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string refusal;
    } cases[] = {
        {"another user's file in the temporary folder",
         [] {
             close(open("/tmp/TSLKDX_MUTEX.takeover", O_CREAT | O_WRONLY, 0600));
             if (chown("/tmp/TSLKDX_MUTEX.takeover", 65534, 65534) != 0) _exit(123);
         },
         ""},
        {"a folder another user made first",
         [] {
             if (mkdir("/run/kdx", 0700) != 0 || chown("/run/kdx", 65534, 65534) != 0) _exit(123);
         },
         "/run/kdx: owned by user 65534, not by this user (0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = logicalDrives();
        const kdxtest::CliRun run =
            kdxtest::runCliPrepared(withoutLockDirectory, {"ctrl", "slot=4", "ld", "10", "delete", "forced"},
                                    [&] { staleHoldInAWorldOfItsOwn(m_directory, withoutLockDirectory, c.prepare); });
        std::ifstream holderFile(m_directory + "/holder");
        std::string holder;
        holderFile >> holder;
        if (c.refusal.empty()) {
            EXPECT_EQ(run.err, "kdxcli: the instance lock TSLKDX_MUTEX was left held by process " + holder + released);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(logicalDrives(),
                      ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}}, {"B", {"6 (194.5 GB, RAID 5, OK)"}}}))
                << "the delete was carried out";
        } else {
            EXPECT_EQ(run.err,
                      "kdxcli: the instance lock TSLKDX_MUTEX is held by a process that no longer exists, but cannot "
                      "be taken over: " +
                          c.refusal + "\n");
            EXPECT_EQ(run.out, kAlreadyRunning);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(logicalDrives(), before);
        }
    }
}

}  // namespace
