// Child processes for tests of cross-process behaviour. A child runs a body
// that may use gtest expectations (their messages reach the shared output);
// it exits with 0 when none failed. All waits are bounded.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kdxtest {

const int kWaitMilliseconds = 20000;

// Polls a condition until it holds or the bounded wait ends.
inline bool eventually(const std::function<bool()>& condition, int milliseconds = kWaitMilliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits for a child to end: its exit status, 128 + signal, or -1 when it did
// not end in time (it is then killed).
inline int waitForExit(pid_t pid, int milliseconds = kWaitMilliseconds) {
    int status = 0;
    bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, milliseconds);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

inline void endChild() { _exit(::testing::Test::HasFailure() ? 1 : 0); }

// Runs the body in a child and waits for it.
inline int runInChild(const std::function<void()>& body) {
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        endChild();
    }
    return waitForExit(pid);
}

// A child that runs until told to go on, talking through two pipes.
class Partner {
public:
    // The body receives the partner; it calls signalReady() and
    // awaitGo() as its protocol needs.
    explicit Partner(const std::function<void(Partner&)>& body) {
        if (pipe(m_toParent) != 0 || pipe(m_toChild) != 0) ADD_FAILURE() << "pipe failed";
        fflush(stdout);
        m_pid = fork();
        if (m_pid == 0) {
            close(m_toParent[0]);
            close(m_toChild[1]);
            m_inChild = true;
            body(*this);
            endChild();
        }
        close(m_toParent[1]);
        close(m_toChild[0]);
    }
    ~Partner() {
        if (!m_inChild && m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_inChild ? m_toParent[1] : m_toParent[0]);
        close(m_inChild ? m_toChild[0] : m_toChild[1]);
    }

    // In the child.
    void signalReady(char code = 'r') { (void)!write(m_toParent[1], &code, 1); }
    void awaitGo() {
        char code;
        while (read(m_toChild[0], &code, 1) < 0 && errno == EINTR) {
        }
    }

    // In the parent: the child's next report, or 0 when none came in time.
    char awaitReady() {
        pollfd entry = {m_toParent[0], POLLIN, 0};
        if (poll(&entry, 1, kWaitMilliseconds) != 1) return 0;
        char code = 0;
        if (read(m_toParent[0], &code, 1) != 1) return 0;
        return code;
    }
    void go() { (void)!write(m_toChild[1], "g", 1); }
    int finish() {
        go();
        return exitCode();
    }
    int exitCode() {
        m_reaped = true;
        return waitForExit(m_pid);
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_toParent[2] = {-1, -1};
    int m_toChild[2] = {-1, -1};
    bool m_inChild = false;
    bool m_reaped = false;
};

}  // namespace kdxtest
