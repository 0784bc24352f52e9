// Runs the kdxcli program as a child process against the simulated library, with its own state
// file and lock directory, and hands back what it wrote and how it ended.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kdxtest {

struct CliRun {
    std::string out;
    std::string err;
    // The exit status, or 128 + the signal that ended it; -1 when it had to be killed.
    int status = -1;
};

struct CliSetup {
    std::string stateFile;
    // KDXXE_LOCK_FILES_DIR; unset when empty.
    std::string lockDir;
    std::string topology;
    // The folder the management library is loaded from; empty for the simulated library.
    std::string libraryDir;
    // False for a run without the capability to bypass IPC permission checks (CAP_IPC_OWNER).
    bool ipcOwner = true;
};

// The arguments run with the text as standard input (closed after it); as another user when
// uid is not 0.
CliRun runCli(const CliSetup& setup, const std::vector<std::string>& arguments, const std::string& input = "",
              unsigned uid = 0);

// The same run, with `prepare` called in the child just before the program replaces it: what it
// does is done under the process number the program then runs with.
CliRun runCliPrepared(const CliSetup& setup, const std::vector<std::string>& arguments,
                      const std::function<void()>& prepare);

// Makes the instance lock's file in a lock folder (given with its "/") so that no semaphore set on
// the machine holds its key yet: the key comes from the file's inode, which a file of a killed
// run may have had, and that run's set would otherwise be this one's lock, held.
void makeLockFile(const std::string& lockDir);

// Runs the simulator's own tool on the setup's state (`kdxsim log`, say): what it printed, or
// nothing when it failed.
std::string runSimTool(const CliSetup& setup, const std::string& arguments);
// The same run with everything it wrote and how it ended.
CliRun runSimToolFully(const CliSetup& setup, const std::vector<std::string>& arguments);

// Which of a run's standard input and output is a terminal (one end of a pseudo-terminal the test
// holds the other end of); the others are pipes.
enum class Terminal { None, Input, Output, Both };

// A run that stays open (holding the single-instance lock) until it is closed: the console, or a
// one-shot command waiting for an answer on its standard input.
class OpenConsole {
public:
    explicit OpenConsole(const CliSetup& setup, const std::vector<std::string>& arguments = {},
                         Terminal terminal = Terminal::None);
    ~OpenConsole();
    // Waits until the console has printed its first prompt.
    bool waitForPrompt() { return waitFor("=> "); }
    // Waits until the run has printed the text on its standard output.
    bool waitFor(const std::string& text);
    // Waits until the run has printed one of the texts: its index, or -1 when none came.
    int waitForAny(const std::vector<std::string>& texts);
    // Sends the signal and waits for the console to end: its exit status, 128 + the signal that
    // ended it, or -1.
    int interrupt(int signal);
    // Sends the text to the run's standard input.
    bool send(const std::string& text);
    // Reads what the run prints until it ends by itself, its standard input still open, for at
    // most a minute: its output (standard error is the test's) and exit status, or status -1 for a
    // run that had not ended and was killed.
    CliRun awaitEnd();
    int pid() const { return m_pid; }

private:
    int m_pid;
    int m_input;
    int m_output;
};

}  // namespace kdxtest
