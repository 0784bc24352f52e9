// The program entry in child processes: banner, lock, administrator check, one-shot and console
// runs, signals and exit status.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/sem.h>
#include <unistd.h>

#include "cli/base/clierror.h"
#include "cli/commands/lineshell.h"
#include "cli/program/programentry.h"
#include "tests/cli/standardstreams.h"
#include "tests/common/forkedprocess.h"
#include "tests/common/lockdirectory.h"

namespace {

using kdxtest::errorReport;
using Lines = std::vector<std::string>;

const char kLockName[] = "TSLKDX_MUTEX";
// The child's exit status when a run without rights left a SIGINT handler behind. It differs from
// the 0, 1 and SIGINT that the tests expect, so such a run fails the status check.
const int kHandlerLeftInstalled = 99;

const std::string kAlreadyRunning = errorReport(
    "Another instance of KDX is already running (possibly a service). Please terminate the KDX application before "
    "running the KDX CLI. Press ENTER to exit.");
const std::string kNoRights = errorReport("You need to have administrator rights to continue.");
// There is no newline at the end, because a console that opens goes on with "Done." on the same
// line. A refused console continues with its error report instead.
const std::string kBanner = "QV Kadex CLI 8.25-5.0\nDetecting Controllers...";
const std::string kWelcome =
    "Done.\nType \"help\" for a list of supported commands.\nType \"exit\" to close the console.\n\n";

// A file that cannot be opened reads as the empty text, so callers may compare with "" whether the
// file is empty or was never made.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A final newline adds no empty line at the end, so an empty record becomes an empty list and
// equals Lines{}.
Lines linesOf(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Records, one a line, what the program did: "discovered", each command line it ran, and the lock's
// value seen from inside a line.
class FileRecordingShell : public CLineShell {
public:
    FileRecordingShell(std::string path, key_t lockKey) : m_path(std::move(path)), m_lockKey(lockKey) {}
    // Words found anywhere in the line choose the side effects, so a test scripts the command
    // through its arguments or its console input. The line is recorded first, so that it is on
    // file even when "interrupt" ends the process further down.
    void ExecuteCommandLine(const std::string& line) override {
        record(m_path, line);
        if (line.find("fail") != std::string::npos) CError::log("The command failed.", "", 1);
        if (line.find("lockvalue") != std::string::npos) {
            record(m_path, "lock=" + std::to_string(kdxtest::semaphoreValue(m_lockKey)));
        }
        if (line.find("interrupt") != std::string::npos) raise(SIGINT);
        // Prints while it holds a file open, as a library that opens a device would.
        if (line.find("print") != std::string::npos) {
            // open() returns the lowest free descriptor. Were descriptor 1 left free after
            // standard output was closed, this file would take it and the listing below would land
            // in the file.
            const int held = open((m_path + ".held").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            std::cout << "listing\n" << std::flush;
            close(held);
        }
    }
    // The file is opened, appended to and closed for each entry, so an entry has reached the file
    // before a signal can end the process. The function is static because discovery is recorded
    // before a shell exists.
    static void record(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::app) << text << "\n";
    }

private:
    std::string m_path;
    key_t m_lockKey;
};

// What the parent sees of a finished child: its exit status, the text of its standard output, the
// lines written by FileRecordingShell::record, and the text of its standard error.
struct ProgramRun {
    int status;
    std::string output;
    Lines record;
    std::string errors;
};

// Gives each test its own lock file and its own directory for the child's streams and record. The
// program runs in a child process, because it may end the process, install signal handlers and
// change the standard descriptors. The parent can then look at the semaphore after the child has
// gone, and can itself play the other instance that holds the lock.
class ProgramEntry : public ::testing::Test {
protected:
    void SetUp() override {
        m_locks.createFile(kLockName);
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/kdxcli-entry.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // A child without administrator rights still writes its record here.
        chmod(m_dir.c_str(), 0755);
    }
    void TearDown() override {
        if (m_heldId >= 0) releaseElsewhere();
        // rmdir removes only an empty directory, so the files go first. A name that a test never
        // created just makes unlink fail, and the result is ignored.
        for (const char* name : {"/in", "/out", "/err", "/record", "/record.held"}) unlink((m_dir + name).c_str());
        rmdir(m_dir.c_str());
    }

    // Another instance's hold on the lock.
    void holdElsewhere() {
        // Opens the one-semaphore set for the key, or creates it if there is none yet. The value
        // counts holds: 0 is free, and the operation below raises it to 1. The hold belongs to the
        // test process, which is alive during the run, so the program must not treat it as stale.
        m_heldId = semget(lockKey(), 1, IPC_CREAT | 0600);
        ASSERT_GE(m_heldId, 0);
        sembuf up = {0, 1, 0};
        ASSERT_EQ(semop(m_heldId, &up, 1), 0);
    }
    // A hold that an ended process left behind; the number of that process.
    int holdInEndedProcess() {
        // The key is worked out before the fork, so that parent and child are sure to mean the
        // same semaphore.
        const key_t key = lockKey();
        const int holder = fork();
        if (holder == 0) {
            // The flags lack SEM_UNDO, so the kernel does not take the hold back when the child
            // exits. That is what leaves the value at 1 with no living holder.
            sembuf up = {0, 1, 0};
            const int id = semget(key, 1, IPC_CREAT | 0600);
            // _exit skips the exit handlers and buffered output that the child inherited from the
            // test runner. The status tells the parent whether the hold was really taken.
            _exit(id >= 0 && semop(id, &up, 1) == 0 ? 0 : 1);
        }
        // The holder has to be gone before its number is returned, as the program is expected to
        // report that this process no longer exists.
        EXPECT_EQ(kdxtest::waitForExit(holder), 0);
        return holder;
    }
    void releaseElsewhere() {
        // With IPC_NOWAIT a semaphore already at 0 makes semop fail at once instead of blocking
        // the test. The id then returns to -1, so that TearDown does not release a second time.
        sembuf down = {0, -1, IPC_NOWAIT};
        semop(m_heldId, &down, 1);
        m_heldId = -1;
    }
    key_t lockKey() const { return m_locks.key(kLockName); }

    // Without rights the child also checks that no signal handler was installed.
    ProgramRun run(const Lines& arguments, const std::string& input, bool dropRights = false) {
        const std::string in = m_dir + "/in", out = m_dir + "/out", err = m_dir + "/err", record = m_dir + "/record";
        // A test may call run() several times, so the four files are emptied before each run. This
        // also creates them, which the child relies on: it opens its streams without O_CREAT.
        std::ofstream(in, std::ios::trunc) << input;
        std::ofstream(out, std::ios::trunc).flush();
        std::ofstream(err, std::ios::trunc).flush();
        std::ofstream(record, std::ios::trunc).flush();
        // A child that dropped its rights appends to this file as another user, and the mode given
        // at creation depends on the umask, so the mode is set explicitly.
        chmod(record.c_str(), 0666);
        const key_t key = lockKey();
        const kdxtest::LockDirectory& locks = m_locks;
        const int status = kdxtest::runInChild([&] {
            locks.use();
            // The files are opened before the rights are dropped. Descriptors stay usable after
            // the change of user, so the run needs no permission on these files.
            const int inFd = open(in.c_str(), O_RDONLY);
            const int outFd = open(out.c_str(), O_WRONLY);
            const int errFd = open(err.c_str(), O_WRONLY);
            dup2(inFd, 0);
            dup2(outFd, 1);
            dup2(errFd, 2);
            // Runs after the dup2 calls, since they would otherwise undo a descriptor 1 that the
            // test had closed or pointed elsewhere.
            if (m_standardOutput) m_standardOutput();
            // Whatever this process inherited (a background job starts with SIGINT ignored), the
            // run starts from the default, so that a handler it leaves installed shows below.
            signal(SIGINT, SIG_DFL);
            // Only the effective user changes. The real user stays as it was, which is what lets
            // the child return to user 0 after the run. The statuses 98 and 97 mark a failed
            // change of user and cannot be mistaken for a result of the program.
            if (dropRights && seteuid(65534) != 0) _exit(98);
            std::vector<std::string> words = {"kdxcli"};
            words.insert(words.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            // The pointers lead into the strings of words, so words must be complete by now: a
            // later insertion could move the strings and leave argv dangling. The null pointer
            // added next ends the array, as main() would receive it.
            for (std::string& word : words) argv.push_back(&word[0]);
            argv.push_back(nullptr);
            CProgramParts parts;
            // Discovery and the shell are replaced by recorders, so no device is touched, and the
            // record shows the order in which RunProgram called them.
            parts.discoverDevices = [&] { FileRecordingShell::record(record, "discovered"); };
            parts.createShell = [&](std::ostream*) { return std::make_unique<FileRecordingShell>(record, key); };
            const int returned = RunProgram(static_cast<int>(words.size()), argv.data(), parts);
            // The leak checker at exit traces the process, which it may do only as its own user.
            if (dropRights && seteuid(0) != 0) _exit(97);
            struct sigaction current = {};
            // With a null second argument sigaction only reads the present handler and changes
            // nothing.
            sigaction(SIGINT, nullptr, &current);
            if (dropRights && current.sa_handler != SIG_DFL) _exit(kHandlerLeftInstalled);
            // std::exit, unlike _exit, runs the exit handlers and flushes the streams, so the run
            // ends as a real program does and what they do is part of what is tested.
            std::exit(returned);
        });
        // The files are read only after runInChild has delivered the status, when the child can no
        // longer write to them.
        return {status, readFile(out), linesOf(readFile(record)), readFile(err)};
    }

    // Replaces the child's standard output after it was pointed at the output file.
    std::function<void()> m_standardOutput;
    kdxtest::LockDirectory m_locks;
    std::string m_dir;
    // The semaphore set on which holdElsewhere took a hold, or -1 while this process holds none.
    int m_heldId = -1;
};

// The short word "ctrl" reaches the shell as "controller". The record has no "discovered" entry,
// which a console run has as its first.
TEST_F(ProgramEntry, AOneShotRunPrintsNoBannerAndDiscoversNothingFirst) {
    const ProgramRun result = run({"ctrl", "all", "show"}, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.record, (Lines{"controller all show"}));
    EXPECT_EQ(kdxtest::semaphoreValue(lockKey()), 0) << "the lock is given back";
}

// Only the value behind the equals sign is quoted, and only where it contains a blank. The
// caller's shell has already removed its own quotes, so without new ones "My Box" would fall into
// two words.
TEST_F(ProgramEntry, FreeTextArgumentsReachTheLineInDoubleQuotes) {
    const ProgramRun result = run({"ctrl", "ch=My Box", "modify", "ldl=A b"}, "");
    EXPECT_EQ(result.record, (Lines{"controller chassisname=\"My Box\" modify logicaldrivelabel=\"A b\""}));
}

TEST_F(ProgramEntry, AOneShotRunEndsWithTheErrorCodeOfItsCommand) {
    const ProgramRun result = run({"ctrl", "all", "delete", "fail"}, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, errorReport("The command failed."));
}

TEST_F(ProgramEntry, TheLockIsHeldWhileTheCommandRuns) {
    const ProgramRun result = run({"ctrl", "all", "modify", "lockvalue"}, "");
    EXPECT_EQ(result.record, (Lines{"controller all modify lockvalue", "lock=1"}));
    EXPECT_EQ(kdxtest::semaphoreValue(lockKey()), 0);
}

// A value still at 1 afterwards shows that the reading command neither added a hold of its own nor
// gave back the one it found.
TEST_F(ProgramEntry, WhileAnotherInstanceHoldsTheLockAReadingCommandStillRuns) {
    holdElsewhere();
    const ProgramRun result = run({"ctrl", "all", "show"}, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.record, (Lines{"controller all show"}));
    EXPECT_EQ(kdxtest::semaphoreValue(lockKey()), 1) << "the other instance keeps its lock";
}

TEST_F(ProgramEntry, WhileAnotherInstanceHoldsTheLockAWritingCommandIsRefused) {
    holdElsewhere();
    // The last row has "show" only as the value of cn=, which must not make a modify command pass
    // for a reading one. "version" and "rescan" are refused as well, although they name no
    // controller.
    for (const Lines& arguments : {Lines{"ctrl", "slot=1", "delete", "forced"}, Lines{"version"}, Lines{"rescan"},
                                   Lines{"ctrl", "slot=1", "modify", "cn=show"}}) {
        // The report asks for ENTER, and the empty first line of the input answers it.
        const ProgramRun result = run(arguments, "\nsecond line\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "\n" + kAlreadyRunning);
        EXPECT_EQ(result.record, Lines{});
        EXPECT_EQ(result.errors, "") << "a live holder's hold is not stale";
    }
    EXPECT_EQ(kdxtest::semaphoreValue(lockKey()), 1);
}

TEST_F(ProgramEntry, AHoldLeftByAnEndedProcessIsReportedReleasedAndTakenForTheRun) {
    // The same hold is met once by a one-shot run and once by a console, which has no arguments
    // and takes "lockvalue" from its input. The hold is made anew in each round because the run
    // before has released it.
    for (const Lines& arguments : {Lines{"ctrl", "all", "modify", "lockvalue"}, Lines{}}) {
        const int holder = holdInEndedProcess();
        ASSERT_EQ(kdxtest::semaphoreValue(lockKey()), 1);
        const ProgramRun result = run(arguments, "lockvalue\nexit\n");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "kdxcli: the instance lock TSLKDX_MUTEX was left held by process " +
                                     std::to_string(holder) + ", which no longer exists; it has been released.\n");
        // The value is 1 and not 2: the stale hold was removed before the run added its own. In
        // both rounds this is the last entry, since "exit" is not passed to the shell.
        EXPECT_EQ(result.record.back(), "lock=1") << "the run holds the lock while its commands run";
        EXPECT_EQ(kdxtest::semaphoreValue(lockKey()), 0) << "and gives it back at its end";
    }
}

// Four lines are read, so four prompts appear: the two commands, the empty line and "exit". The
// empty line is not handed to the shell, and the command after "exit" is not run. The error code
// left by the failed command does not become the exit status, unlike in a one-shot run.
TEST_F(ProgramEntry, TheConsolePrintsItsBannerDiscoversAndRunsLinesUntilExit) {
    const ProgramRun result = run({}, "ctrl all show\nctrl all delete fail\n\nexit\nctrl all show\n");
    EXPECT_EQ(result.status, 0) << "a console run ends with 0 even after a failed command";
    EXPECT_EQ(result.output, kBanner + kWelcome + "=> => " + errorReport("The command failed.") + "=> => ");
    EXPECT_EQ(result.record, (Lines{"discovered", "controller all show", "controller all delete fail"}));
    EXPECT_EQ(kdxtest::semaphoreValue(lockKey()), 0);
}

TEST_F(ProgramEntry, EndOfInputAtThePromptEndsTheConsoleWithZero) {
    const ProgramRun result = run({}, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kBanner + kWelcome + "=> ");
}

// The console prints its banner and discovers before it asks for the lock, so "discovered" is
// recorded even though the run is refused. "Done." and the prompt are missing, and the command in
// the input is not run.
TEST_F(ProgramEntry, WhileAnotherInstanceHoldsTheLockNoConsoleOpens) {
    holdElsewhere();
    const ProgramRun result = run({}, "\nctrl all show\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, kBanner + "\n" + kAlreadyRunning);
    EXPECT_EQ(result.record, (Lines{"discovered"}));
}

// The one-shot run is refused before anything is recorded, the console only after banner and
// discovery. Status 1 also proves that no handler was left, because run() would have turned that
// into 99.
TEST_F(ProgramEntry, WithoutAdministratorRightsNothingRunsAndNoHandlerIsInstalled) {
    const ProgramRun oneShot = run({"ctrl", "all", "show"}, "", true);
    EXPECT_EQ(oneShot.status, 1);
    EXPECT_EQ(oneShot.output, kNoRights);
    EXPECT_EQ(oneShot.record, Lines{});
    const ProgramRun console = run({}, "ctrl all show\n", true);
    EXPECT_EQ(console.status, 1);
    EXPECT_EQ(console.output, kBanner + kNoRights);
    EXPECT_EQ(console.record, (Lines{"discovered"}));
    EXPECT_EQ(kdxtest::semaphoreValue(lockKey()), 0);
}

// The command raises SIGINT while the lock is held, as "lock=1" shows, so the way out through the
// signal has to release it too. In the console an "exit" follows in the input; reaching it would
// have given status 0.
TEST_F(ProgramEntry, ASignalEndsTheProgramWithItsNumberAndFreesTheLock) {
    const ProgramRun oneShot = run({"ctrl", "all", "modify", "lockvalue", "interrupt"}, "");
    EXPECT_EQ(oneShot.status, SIGINT);
    EXPECT_EQ(oneShot.record, (Lines{"controller all modify lockvalue interrupt", "lock=1"}));
    EXPECT_EQ(kdxtest::semaphoreValue(lockKey()), 0);
    const ProgramRun console = run({}, "ctrl all show interrupt\nexit\n");
    EXPECT_EQ(console.status, SIGINT);
    EXPECT_EQ(kdxtest::semaphoreValue(lockKey()), 0);
}

// Exit 0 says that everything reported was shown: output the system refuses fails the run, with
// its reason on standard error, whatever the command did. A console stops at the first prompt it
// cannot show, before it runs anything more; a closed descriptor stays closed to the files the run
// opens.
TEST_F(ProgramEntry, OutputThatCannotBeWrittenFailsTheRunWithTheReason) {
    const std::function<void()> full = [] {
        // Linux lets this device be opened for writing but fails every write with "No space left
        // on device", which imitates a full disk.
        const int device = open("/dev/full", O_WRONLY);
        dup2(device, 1);
        close(device);
    };
    // With descriptor 1 closed, a write to it fails with "Bad file descriptor".
    const std::function<void()> closed = [] { close(1); };
    const struct {
        const char* name;
        std::function<void()> output;
        Lines arguments;
        std::string reason;
        Lines record;
    } cases[] = {
        {"full disk", full, {"ctrl", "all", "show", "print"}, "No space left on device", {"controller all show print"}},
        {"closed", closed, {"ctrl", "all", "show", "print"}, "Bad file descriptor", {"controller all show print"}},
        {"console, full disk", full, {}, "No space left on device", {"discovered"}},
        {"console, closed", closed, {}, "Bad file descriptor", {"discovered"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_standardOutput = c.output;
        // Only the console rows read this input. Had the console gone on after its failed prompt,
        // the record would hold this command and a lock value besides "discovered".
        const ProgramRun result = run(c.arguments, "ctrl all modify lockvalue print\nexit\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, "kdxcli: standard output could not be written: " + c.reason + "\n");
        EXPECT_EQ(result.record, c.record);
        // The output file stays empty because descriptor 1 no longer leads to it in any of the
        // rows.
        EXPECT_EQ(result.output, "");
        // Checks that the listing did not end up in the file the shell held open while printing.
        // In the console rows no command ran, so the file may be absent, which also reads as "".
        EXPECT_EQ(readFile(m_dir + "/record.held"), "");
        EXPECT_EQ(kdxtest::semaphoreValue(lockKey()), 0);
    }
}

}  // namespace
