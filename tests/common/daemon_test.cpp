// Daemon start and stop, each test with its own lock files. The test process
// adopts orphaned descendants, so the daemons it starts are reaped here.

#include "common/daemon.h"
#include "common/ossync.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/common/forkedprocess.h"
#include "tests/common/lockdirectory.h"

using kdxtest::LockDirectory;
using kdxtest::runInChild;
using kdxtest::semaphoreValue;
using kdxtest::setExists;
using OSFunctions::EnRunnableCommand;
using OSFunctions::ManageRunnable;

namespace {

const std::string kName = "KDXTESTD";
// The lock names used with kName. RefusesNamesWithoutTheirOwnKeys leaves out the last entry's
// file, so the order decides which one is missing there.
const std::vector<std::string> kSuffixes = {"_STOP_FRONT_PROCESS_TRIGGER", "_TERM_PROCESS_RUNNING",
                                            "_DAEMON_PROCESS_RUNNING", "_STOP_DAEMON_TRIGGER"};

// A file that does not exist reads as an empty string, which is how an absent marker is recognised
// below.
std::string contentOf(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Errors are not reported here; a marker that could not be written shows up later as missing or
// empty content.
void writeFile(const std::string& path, const std::string& text) {
    int descriptor = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (descriptor >= 0) {
        (void)!write(descriptor, text.data(), text.size());
        close(descriptor);
    }
}

// Compares the device number rather than a path, so it holds however the descriptor was opened or
// duplicated.
bool isDevNull(int descriptor) {
    struct stat opened, null;
    return fstat(descriptor, &opened) == 0 && stat("/dev/null", &null) == 0 && opened.st_rdev == null.st_rdev &&
           S_ISCHR(opened.st_mode);
}

// What a daemon finds about its own process, one word per line.
std::string describeDaemon(int inheritedDescriptor) {
    std::ostringstream report;
    char directory[4096] = {0};
    // The mask can be read this way only by setting it, so calling this leaves the process with a
    // zero mask.
    mode_t mask = umask(0);
    struct sigaction child;
    // With a null new action this just reads the current handler.
    sigaction(SIGCHLD, nullptr, &child);
    // The tests index these lines by position, from 0 for the process id to 6 for the process
    // group, so a new line belongs at the end. The mask prints in decimal: an octal 022 would
    // appear as umask18.
    report << getpid() << "\n"
           << (getcwd(directory, sizeof directory) ? directory : "?") << "\n"
           << (isDevNull(0) && isDevNull(1) && isDevNull(2) ? "null-stdio" : "other-stdio") << "\n"
           << (fcntl(inheritedDescriptor, F_GETFD) == -1 ? "closed" : "open") << "\n"
           << "umask" << mask << "\n"
           << (child.sa_handler == SIG_IGN ? "sigchld-ignored" : "sigchld-default") << "\n"
           << getpgrp() << "\n";
    return report.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // The report's closing newline does not produce an extra empty line, so a complete report
    // gives exactly seven.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Writes marker files by absolute path: the daemon has no other output.
class MarkerRunnable : public Runnable {
public:
    MarkerRunnable(const std::string& markers, bool starts, int inherited)
        : m_markers(markers), m_starts(starts), m_inherited(inherited) {}
    std::string name() override { return kName; }
    bool Start() override {
        // Written before the result is returned, so a start that is going to fail still leaves the
        // process id needed to wait for it.
        writeFile(m_markers + "started", describeDaemon(m_inherited));
        return m_starts;
    }
    void Stop() override { writeFile(m_markers + "stopped", "stopped"); }

private:
    std::string m_markers;
    bool m_starts;
    int m_inherited;
};

// Gives each test its own lock directory and a temporary installation directory, runs commands in
// child processes and follows the daemon through marker files. The "started" file supplies the
// process id that the waiting and the cleanup depend on.
class DaemonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A daemon's parent exits, and the orphan is then handed to this process instead of init.
        // Without that, waitpid could not be used on it.
        ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char directory[] = "/tmp/kdxdaemon.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(directory));
        m_installation = directory;
        m_markers = m_dir.path();
    }
    void TearDown() override {
        pid_t daemon = daemonPid();
        // Signal 0 only probes whether the process exists. waitpid returning 0 means it is a child
        // that has not ended; one that has ended is reaped by this same call and is not reported
        // as a failure.
        if (daemon > 0 && kill(daemon, 0) == 0 && waitpid(daemon, nullptr, WNOHANG) == 0) {
            ADD_FAILURE() << "the daemon was still running";
            kill(daemon, SIGKILL);
            waitpid(daemon, nullptr, 0);
        }
        // Collects the remaining ended children, so that zombies do not carry over into the next
        // test.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        for (const char* marker : {"started", "stopped"}) unlink((m_markers + marker).c_str());
        removeReturnedFiles();
        rmdir(m_installation.c_str());
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

    void removeReturnedFiles() {
        DIR* directory = opendir(m_markers.c_str());
        if (!directory) return;
        std::vector<std::string> names;
        while (dirent* entry = readdir(directory)) {
            // These names end in process ids that the fixture does not keep, so they are found by
            // prefix.
            if (std::string(entry->d_name).rfind("returned.", 0) == 0) names.push_back(entry->d_name);
        }
        closedir(directory);
        // Deleting waits until the listing is finished and closed, so the directory does not
        // change while it is being read.
        for (const std::string& name : names) unlink((m_markers + name).c_str());
    }
    void createLockFiles() {
        for (const std::string& suffix : kSuffixes) m_dir.createFile(kName + suffix);
    }
    key_t key(const std::string& suffix) const { return m_dir.key(kName + suffix); }
    // Sets of the names that have lock files (key -1 belongs to everyone).
    bool anySetOfTheName() const {
        for (const std::string& suffix : kSuffixes) {
            if (key(suffix) != -1 && setExists(key(suffix))) return true;
        }
        return false;
    }

    // Runs ManageRunnable in a child. The starting process's exit status is
    // the result, or 0 when a started daemon released it; a daemon records
    // its own result in a file named after its process id.
    int manage(int command, bool starts = true, bool withInstallation = true) {
        // The lock directory and environment settings are applied in the child, so they do not
        // leak into the test process or a later command.
        return runInChild([&] {
            m_dir.use();
            if (withInstallation)
                setenv((kName + "_BIN_INSTALLATION_DIR").c_str(), m_installation.c_str(), 1);
            else
                unsetenv((kName + "_BIN_INSTALLATION_DIR").c_str());
            // Opened on purpose before the daemon is made, so that the daemon can report whether
            // it closed what it inherited.
            int inherited = open("/dev/null", O_RDONLY);
            int result = ManageRunnable(static_cast<EnRunnableCommand>(command),
                                        Common::shared_ptr<Runnable>(new MarkerRunnable(m_markers, starts, inherited)));
            // Both the starting process and the daemon can return from ManageRunnable and get
            // here; the process id in the name keeps their results apart.
            writeFile(m_markers + "returned." + std::to_string(getpid()), std::to_string(result));
            // Ends the process without running the test framework's exit handling or the
            // destructors of the copied fixture.
            _exit(result);
        });
    }
    pid_t daemonPid() const {
        std::vector<std::string> report = linesOf(contentOf(m_markers + "started"));
        // The first line of the report is the process id; -1 stands for a daemon that never
        // reported.
        return report.empty() ? -1 : std::stoi(report[0]);
    }
    // The daemon's own result, once it has ended.
    std::string daemonResult() {
        pid_t daemon = daemonPid();
        if (daemon <= 0) return "no daemon";
        // The result file is written just before the process exits, so it is read after the wait.
        if (kdxtest::waitForExit(daemon) < 0) return "still running";
        return contentOf(m_markers + "returned." + std::to_string(daemon));
    }

    LockDirectory m_dir;
    std::string m_installation;
    std::string m_markers;
};

TEST_F(DaemonTest, StartedDaemonRunsDetachedUntilStopped) {
    createLockFiles();
    ASSERT_EQ(0, manage(OSFunctions::RUNNABLE_COMMAND_START)) << "the starter is released once the daemon runs";
    std::vector<std::string> report = linesOf(contentOf(m_markers + "started"));
    // An assertion that stops the test, because the lines below index up to 6.
    ASSERT_EQ(7u, report.size());
    EXPECT_NE(std::to_string(getpgrp()), report[6]) << "the daemon stayed in the test's process group";
    EXPECT_EQ(m_installation, report[1]);
    EXPECT_EQ("null-stdio", report[2]);
    EXPECT_EQ("closed", report[3]);
    EXPECT_EQ("umask0", report[4]);
    EXPECT_EQ("sigchld-default", report[5]);
    // A held lock shows as 1, the same value the next test sees after taking the terminator lock.
    EXPECT_EQ(1, semaphoreValue(key("_DAEMON_PROCESS_RUNNING")));

    // The other start command is refused as well while the first daemon holds its lock.
    EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_ALREADY_RUNNING, manage(OSFunctions::RUNNABLE_COMMAND_START_AS_DAEMON));

    EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_DONE, manage(OSFunctions::RUNNABLE_COMMAND_STOP));
    EXPECT_EQ("stopped", contentOf(m_markers + "stopped")) << "the stop returned before the daemon stopped";
    EXPECT_EQ("0", daemonResult());
    // Checked after daemonResult has waited for the process to end, so the daemon has finished its
    // own cleanup by now.
    EXPECT_FALSE(anySetOfTheName());
}

TEST_F(DaemonTest, RefusedSecondStopLeavesTheStopInProgressAlone) {
    createLockFiles();
    ASSERT_EQ(0, manage(OSFunctions::RUNNABLE_COMMAND_START));
    // Another stopper holds the terminator lock.
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  // Starts as true so that the check below proves the call itself set it to false,
                  // meaning the lock was free and is now taken.
                  bool busy = true;
                  CreateOSMutex((kName + "_TERM_PROCESS_RUNNING").c_str(), busy);
                  EXPECT_FALSE(busy);
              }));
    EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_STOP_IN_PROGRESS, manage(OSFunctions::RUNNABLE_COMMAND_STOP));
    // The child that took the lock has already exited, so the lock outlives its holder and has to
    // be released explicitly.
    EXPECT_EQ(1, semaphoreValue(key("_TERM_PROCESS_RUNNING")));
    EXPECT_EQ(1, semaphoreValue(key("_DAEMON_PROCESS_RUNNING"))) << "the daemon's lock was removed";
    EXPECT_TRUE(setExists(key("_STOP_DAEMON_TRIGGER")));
    // The missing marker shows that the refused stop did not reach the daemon.
    EXPECT_EQ(-1, access((m_markers + "stopped").c_str(), F_OK));

    // The release comes from a different process than the one that took the lock; the name alone
    // identifies it.
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  EXPECT_TRUE(ReleaseOSMutex((kName + "_TERM_PROCESS_RUNNING").c_str()));
              }));
    EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_DONE, manage(OSFunctions::RUNNABLE_COMMAND_STOP));
    EXPECT_EQ("0", daemonResult());
    EXPECT_FALSE(anySetOfTheName());
}

TEST_F(DaemonTest, FailedStartReleasesTheStarterWithItsResult) {
    createLockFiles();
    // The false makes Start() refuse. The starter must still be released, and with the failure
    // instead of 0.
    EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_START_FAILED, manage(OSFunctions::RUNNABLE_COMMAND_START, false));
    EXPECT_EQ("2", daemonResult());
    // If the failed daemon left its lock behind, the later start would be refused as already
    // running.
    EXPECT_FALSE(setExists(key("_DAEMON_PROCESS_RUNNING")));
    // Stop() is not called on a runnable whose Start() returned false.
    EXPECT_EQ(-1, access((m_markers + "stopped").c_str(), F_OK));
    EXPECT_EQ(0, manage(OSFunctions::RUNNABLE_COMMAND_START)) << "a later start is not refused";
    EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_DONE, manage(OSFunctions::RUNNABLE_COMMAND_STOP));
    EXPECT_EQ("0", daemonResult());
}

TEST_F(DaemonTest, StopWithoutDaemonLeavesNoSet) {
    createLockFiles();
    // Looking for a running daemon must not leave semaphore sets behind when there is none.
    EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_NOT_RUNNING, manage(OSFunctions::RUNNABLE_COMMAND_STOP));
    EXPECT_FALSE(anySetOfTheName());
}

TEST_F(DaemonTest, StartWithoutInstallationDirectoryMakesNoDaemon) {
    createLockFiles();
    // The result is the same as for a completed command, so the absence of a daemon has to be
    // proved by the missing marker and lock below.
    EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_DONE, manage(OSFunctions::RUNNABLE_COMMAND_START, true, false));
    EXPECT_EQ(-1, access((m_markers + "started").c_str(), F_OK));
    EXPECT_FALSE(setExists(key("_DAEMON_PROCESS_RUNNING")));
}

TEST_F(DaemonTest, UnknownCommandTouchesNoLock) {
    createLockFiles();
    // Values just outside the valid commands 1 to 3, and a negative one.
    for (int command : {0, 4, -1}) EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_UNKNOWN_COMMAND, manage(command)) << command;
    EXPECT_FALSE(anySetOfTheName());
}

// Without their own lock files the four names would fall on key -1 together.
TEST_F(DaemonTest, RefusesNamesWithoutTheirOwnKeys) {
    // No lock files exist yet, so each valid command has to refuse before it touches a semaphore.
    for (int command : {1, 2, 3}) EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_NAMES_SHARE_KEY, manage(command)) << command;
    // Stops one short of the end: with four suffixes, indexes 0 to 2 get a file and the last name
    // stays without one.
    for (std::size_t i = 0; i + 1 < kSuffixes.size(); ++i) m_dir.createFile(kName + kSuffixes[i]);
    EXPECT_EQ(OSFunctions::RUNNABLE_RESULT_NAMES_SHARE_KEY, manage(OSFunctions::RUNNABLE_COMMAND_START))
        << "one missing file";
    EXPECT_EQ(-1, access((m_markers + "started").c_str(), F_OK));
    EXPECT_FALSE(anySetOfTheName());
}

// Runs daemon_fork directly, without ManageRunnable or its locks; the parameter says whether child
// signals are to be ignored.
class DaemonForkTest : public DaemonTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DaemonForkTest, DetachesWithNullStdioClosedDescriptorsAndZeroMask) {
    const bool ignoreChildSignals = GetParam();
    EXPECT_EQ(0, runInChild([&] {
                  int inherited = open("/dev/null", O_RDONLY);
                  // A nonzero mask set beforehand makes the expected umask0 proof that the fork
                  // reset it; left alone, it would be reported as umask18.
                  umask(022);
                  // A true result marks the process that should leave; the daemon gets false and
                  // goes on to write the report.
                  if (daemon_fork(ignoreChildSignals)) _exit(0);
                  writeFile(m_markers + "started", describeDaemon(inherited));
                  _exit(0);
              }));
    // Nothing here holds the starter back until the daemon is ready, so the report may be absent
    // or half written at first. Waiting for seven lines avoids reading it too early.
    ASSERT_TRUE(
        kdxtest::eventually([&] { return daemonPid() > 0 && linesOf(contentOf(m_markers + "started")).size() == 7; }));
    std::vector<std::string> report = linesOf(contentOf(m_markers + "started"));
    EXPECT_EQ("null-stdio", report[2]);
    EXPECT_EQ("closed", report[3]);
    EXPECT_EQ("umask0", report[4]);
    EXPECT_EQ(ignoreChildSignals ? "sigchld-ignored" : "sigchld-default", report[5]);
    EXPECT_NE(std::to_string(getpgrp()), report[6]) << "the daemon stayed in the test's process group";
    // Waits for the daemon to end and reaps it, so TearDown does not find it still running.
    EXPECT_GE(kdxtest::waitForExit(daemonPid()), 0);
}

// Runs the test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(ChildSignals, DaemonForkTest, ::testing::Bool());

}  // namespace
