/*
 * Runs a program in the background with its output going to two temporary files, then reports how
 * it ended. The constructor forks and execs, hasEnded polls without blocking, and waitForEnd
 * repeats that poll until the child ends or the deadline passes. On either route reap fixes the
 * status and end time, from which the outcome is built. waitForEnd deletes the output files as it
 * reads them, so a second call would return empty text.
 */
#include "tests/glarvix/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

std::string makeTempFile(const char* stem) {
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/" + stem + ".XXXXXX";
    // mkstemp writes the final name over the X characters, so it needs a writable copy with its
    // own terminator.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot create a temporary file: " + std::string(strerror(errno)));
    }
    close(fd);
    return name.data();
}

std::string readAndRemove(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path.c_str());
    return text.str();
}

std::vector<std::string> childEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string item(*entry);
        // An entry "PATH=/bin" is looked up as "PATH". Changed names are dropped here, so a
        // replaced variable does not appear twice once the new values are appended.
        if (changes.count(item.substr(0, item.find('='))) == 0) {
            env.push_back(item);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            env.push_back(name + "=" + *value);
        }
    }
    return env;
}

// The result points into the strings of words, so that vector must outlive it and stay unmodified.
// exec finds the end by the null pointer.
std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> result;
    for (std::string& word : words) {
        result.push_back(word.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const EnvironmentChanges& env)
    : outPath_(makeTempFile("child-out")), errPath_(makeTempFile("child-err")) {
    // Built before the fork, so the child allocates no memory for them between fork and exec.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = childEnvironment(env);
    std::vector<char*> argPointers = pointers(args);
    std::vector<char*> envPointers = pointers(environment);

    start_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed: " + std::string(strerror(errno)));
    }
    if (pid_ == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath_.c_str(), O_WRONLY | O_TRUNC);
        const int err = open(errPath_.c_str(), O_WRONLY | O_TRUNC);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            // _exit avoids running exit handlers and flushing stream buffers copied from the
            // parent. A failed redirection shows as exit status 126, a failed exec as 127.
            _exit(126);
        }
        execvpe(argPointers[0], argPointers.data(), envPointers.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    // A reaped process id may be reused by the system, so it is signalled only while the child is
    // unreaped.
    if (!ended_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    unlink(outPath_.c_str());
    unlink(errPath_.c_str());
}

void ChildProcess::reap(int status) {
    ended_ = true;
    status_ = status;
    end_ = std::chrono::steady_clock::now();
}

bool ChildProcess::hasEnded() {
    if (!ended_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reap(status);
        }
    }
    return ended_;
}

double ChildProcess::secondsSinceStart() const {
    const auto until = ended_ ? end_ : std::chrono::steady_clock::now();
    return std::chrono::duration<double>(until - start_).count();
}

ProcessOutcome ChildProcess::waitForEnd(double timeoutSeconds) {
    ProcessOutcome outcome;
    while (!hasEnded()) {
        if (secondsSinceStart() > timeoutSeconds) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            reap(status);
            outcome.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child calling exit(3) gives exited true, exitStatus 3 and signal 0; one killed by SIGKILL
    // gives false, -1 and 9.
    outcome.exited = WIFEXITED(status_);
    outcome.exitStatus = outcome.exited ? WEXITSTATUS(status_) : -1;
    outcome.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    outcome.seconds = secondsSinceStart();
    outcome.out = readAndRemove(outPath_);
    outcome.err = readAndRemove(errPath_);
    return outcome;
}

ProcessOutcome runProgram(const std::vector<std::string>& argv, const EnvironmentChanges& env, double timeoutSeconds) {
    ChildProcess child(argv, env);
    return child.waitForEnd(timeoutSeconds);
}
