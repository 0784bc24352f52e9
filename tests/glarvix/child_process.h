#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// How a program run ended, with all it wrote.
struct ProcessOutcome {
    bool exited = false;  // ended by itself, with exitStatus
    int exitStatus = -1;
    int signal = 0;         // the signal that ended it, when it did not exit
    bool timedOut = false;  // killed by us at the deadline
    double seconds = 0;     // from start to end
    std::string out;
    std::string err;
};

// Changes to this process's environment for a child: a name mapped to nullopt is removed.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// A program started in the background with standard input closed and its output kept in
// files; it is killed and reaped on destruction if it is still running.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const EnvironmentChanges& env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool hasEnded();
    ProcessOutcome waitForEnd(double timeoutSeconds);
    double secondsSinceStart() const;

private:
    void reap(int status);

    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point end_;
    std::string outPath_;
    std::string errPath_;
};

// Runs a program to its end (or kills it at the deadline).
ProcessOutcome runProgram(const std::vector<std::string>& argv, const EnvironmentChanges& env = {},
                          double timeoutSeconds = 20);
