/*
 * Runs a command-line program as a child process for tests and hands back what it printed and how
 * it ended. One-shot runs go through runProgram, which feeds standard input, collects both output
 * streams until they close and gives up after 60 seconds. OpenConsole instead keeps the child
 * alive so that a test can talk to it in steps: construct, wait for text, send, then end it with
 * awaitEnd, interrupt or the destructor. Both ways fork first and set environment and privileges
 * in the child, so the test process keeps its own. A status of -1 means no proper result was
 * obtained.
 */
#include "tests/e2e/kdxcli_run.h"

#include <fcntl.h>
#include <poll.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kdxtest {

namespace {

// In the child: the environment of one run, then the program.
[[noreturn]] void execProgram(const char* program, const CliSetup& setup, const std::vector<std::string>& arguments,
                              unsigned uid) {
    setenv("LD_LIBRARY_PATH", setup.libraryDir.empty() ? KDX_SIM_LIBRARY_DIR : setup.libraryDir.c_str(), 1);
    setenv("KDXSIM_DB", setup.stateFile.c_str(), 1);
    setenv("KDXSIM_TOPOLOGY", setup.topology.c_str(), 1);
    if (setup.lockDir.empty())
        unsetenv("KDXXE_LOCK_FILES_DIR");
    else
        setenv("KDXXE_LOCK_FILES_DIR", setup.lockDir.c_str(), 1);
    // Dropped from the bounding set, the capability is not given back to root by the exec.
    if (!setup.ipcOwner && prctl(PR_CAPBSET_DROP, CAP_IPC_OWNER, 0, 0, 0) != 0) _exit(122);
    // Comes after the bounding set change, which needs a privilege that root loses by switching to
    // another user. A uid of 0 keeps the current user. The separate exit codes 120, 121 and 122
    // tell a failed setup step from a result of the program.
    if (uid != 0 && setuid(uid) != 0) _exit(120);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(121);
}

[[noreturn]] void execCli(const CliSetup& setup, const std::vector<std::string>& arguments, unsigned uid) {
    execProgram(KDX_CLI, setup, arguments, uid);
}

// An exit code is passed on as it is, and death by a signal becomes 128 plus its number as in a
// shell, so SIGKILL (9) gives 137.
int statusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

// Leaves a lock file whose ftok key has no semaphore set yet. The directory must end in a slash,
// because the file name is appended directly.
void makeLockFile(const std::string& lockDir) {
    const std::string file = lockDir + "TSLKDX_MUTEX";
    for (int attempt = 0;; ++attempt) {
        std::ofstream(file).put('\n');
        const key_t key = ftok(file.c_str(), 0);
        // With flags 0 semget only looks up and creates nothing, so ENOENT proves that the key is
        // free.
        if (key != -1 && semget(key, 1, 0) < 0 && errno == ENOENT) return;
        if (attempt == 20) return;
        // The key derives from the inode number. Renaming rather than deleting keeps that inode
        // occupied, so the next round's new file gets a different one.
        std::rename(file.c_str(), (lockDir + "taken." + std::to_string(attempt)).c_str());
    }
}

// The arguments pass through the shell unquoted and are split there, while the paths stand in
// single quotes and must not contain one. An empty result means either failure or a successful run
// that printed nothing.
std::string runSimTool(const CliSetup& setup, const std::string& arguments) {
    const std::string command = "KDXSIM_DB='" + setup.stateFile + "' KDXSIM_TOPOLOGY='" + setup.topology + "' '" +
                                KDX_SIM_TOOL + "' " + arguments;
    FILE* tool = popen(command.c_str(), "r");
    if (tool == nullptr) return "";
    std::string printed;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, tool)) > 0;) printed.append(buffer, n);
    return pclose(tool) == 0 ? printed : "";
}

namespace {

// Runs the program with the text as its standard input and collects what it wrote.
CliRun runProgram(const char* program, const CliSetup& setup, const std::vector<std::string>& arguments,
                  const std::string& input, unsigned uid, const std::function<void()>& prepare = {}) {
    int in[2], out[2], err[2];
    CliRun run;
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child must not keep in[1], or it would hold its own standard input open and never
        // see its end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        // Runs in the child after the redirection but before the environment and user change, so
        // its effects stay out of the test process and its output lands in the captured streams.
        if (prepare) prepare();
        execProgram(program, setup, arguments, uid);
    }
    // With these ends left open here, the reads below would never report the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Writing to a program that has already exited then fails with EPIPE instead of killing the
    // test. The setting holds for the whole process from here on.
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
        // A program that stopped reading early still has its output read below.
    }
    close(in[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Both streams are drained together, since a program blocked on a full error pipe would never
    // finish its standard output.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 1000) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP alone must also lead to a read, whose 0 marks the stream as ended. Setting
            // the descriptor to -1 makes poll skip it afterwards.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    // A stream still open here means the deadline passed; without the kill, waitpid could block
    // forever.
    if (open > 0) kill(pid, SIGKILL);
    int raw = 0;
    waitpid(pid, &raw, 0);
    run.status = open > 0 ? -1 : statusOf(raw);
    return run;
}

}  // namespace

CliRun runCli(const CliSetup& setup, const std::vector<std::string>& arguments, const std::string& input,
              unsigned uid) {
    return runProgram(KDX_CLI, setup, arguments, input, uid);
}

CliRun runCliPrepared(const CliSetup& setup, const std::vector<std::string>& arguments,
                      const std::function<void()>& prepare) {
    return runProgram(KDX_CLI, setup, arguments, "", 0, prepare);
}

CliRun runSimToolFully(const CliSetup& setup, const std::vector<std::string>& arguments) {
    return runProgram(KDX_SIM_TOOL, setup, arguments, "", 0);
}

// Each of input and output is either a pipe or the shared pseudoterminal. On an early return m_pid
// stays -1, which makes interrupt, awaitEnd and the destructor do nothing.
OpenConsole::OpenConsole(const CliSetup& setup, const std::vector<std::string>& arguments, Terminal terminal)
    : m_pid(-1), m_input(-1), m_output(-1) {
    const bool inputTerminal = terminal == Terminal::Input || terminal == Terminal::Both;
    const bool outputTerminal = terminal == Terminal::Output || terminal == Terminal::Both;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    const int terminalEnd = terminal == Terminal::None ? -1 : posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal != Terminal::None && (terminalEnd < 0 || grantpt(terminalEnd) != 0 || unlockpt(terminalEnd) != 0))
        return;
    const std::string runEnd = terminalEnd < 0 ? std::string() : ptsname(terminalEnd);
    m_pid = fork();
    if (m_pid == 0) {
        const int runTerminal = runEnd.empty() ? -1 : open(runEnd.c_str(), O_RDWR | O_NOCTTY);
        if (!runEnd.empty() && runTerminal < 0) _exit(124);
        dup2(inputTerminal ? runTerminal : in[0], 0);
        dup2(outputTerminal ? runTerminal : out[1], 1);
        // Descriptors 0 to 2 are spared because they now serve the program, and an unused
        // runTerminal is -1.
        for (int fd : {in[0], in[1], out[0], out[1], runTerminal})
            if (fd > 2) close(fd);
        execCli(setup, arguments, 0);
    }
    close(in[0]);
    close(out[1]);
    // Separate duplicates let m_input and m_output be closed independently even when both lead to
    // the same terminal.
    m_input = inputTerminal ? dup(terminalEnd) : in[1];
    m_output = outputTerminal ? dup(terminalEnd) : out[0];
    if (inputTerminal) close(in[1]);
    if (outputTerminal) close(out[0]);
    if (terminalEnd >= 0) close(terminalEnd);
}

bool OpenConsole::waitFor(const std::string& text) { return waitForAny({text}) == 0; }

// Returns the lowest index among the texts found, not the one printed first, or -1 at end of
// output or after 60 seconds. Output read here is consumed: later calls and awaitEnd do not see it
// again.
int OpenConsole::waitForAny(const std::vector<std::string>& texts) {
    std::string seen;
    const auto found = [&] {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (seen.find(texts[i]) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    char buffer[512];
    pollfd fd = {m_output, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (found() < 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(&fd, 1, 1000) <= 0) continue;
        const ssize_t n = read(m_output, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return found();
}

int OpenConsole::interrupt(int signal) {
    if (m_pid <= 0) return -1;
    kill(m_pid, signal);
    int raw = 0;
    waitpid(m_pid, &raw, 0);
    // Marks the child as reaped and the descriptors as closed, so the destructor does not touch
    // them again.
    m_pid = -1;
    close(m_input);
    close(m_output);
    return statusOf(raw);
}

bool OpenConsole::send(const std::string& text) {
    return write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Input stays open while waiting, so the program needs a reason to end, such as a command sent
// before. Only output not yet consumed by the wait methods is returned.
CliRun OpenConsole::awaitEnd() {
    CliRun run;
    if (m_pid <= 0) return run;
    char buffer[512];
    pollfd fd = {m_output, POLLIN, 0};
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        if (poll(&fd, 1, 1000) <= 0) continue;
        // A pipe ends with 0, a terminal whose other end all of the run has closed with EIO.
        const ssize_t n = read(m_output, buffer, sizeof buffer);
        if (n <= 0)
            ended = true;
        else
            run.out.append(buffer, static_cast<std::size_t>(n));
    }
    if (!ended) kill(m_pid, SIGKILL);
    int raw = 0;
    waitpid(m_pid, &raw, 0);
    run.status = ended ? statusOf(raw) : -1;
    m_pid = -1;
    close(m_input);
    close(m_output);
    return run;
}

OpenConsole::~OpenConsole() {
    if (m_pid <= 0) return;
    const char exitLine[] = "exit\n";
    if (write(m_input, exitLine, sizeof exitLine - 1) < 0) kill(m_pid, SIGTERM);
    // Closed before the wait so that a program reading from a pipe also meets the end of its
    // input; the output stays open until it has exited.
    close(m_input);
    int raw = 0;
    waitpid(m_pid, &raw, 0);
    close(m_output);
}

}  // namespace kdxtest
