#include "cli/instancelock.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "common/ossync.h"

namespace {

const char kInstanceLockName[] = "TSLKDX_MUTEX";

const int kReleasingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGABRT, SIGFPE,
                                 SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2};

// Only async-signal-safe work here: the release is one semop, and _exit runs no destructors or
// stdio flushes (every print has been flushed already).
void releaseAndEnd(int signalNumber) {
    instanceMutex().release();
    _exit(signalNumber);
}

// This process has not changed the lock before its capture, so a last change under its own number
// was made by an ended process whose number has been given out again.
bool hasEnded(int pid) { return pid > 0 && (pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH)); }

}  // namespace

Common::Synchronization::Mutex& instanceMutex() {
    static Common::Synchronization::Mutex mutex{Common::string(kInstanceLockName)};
    return mutex;
}

void captureInstanceLock() {
    Common::Synchronization::Mutex& mutex = instanceMutex();
    if (mutex.capture()) return;
    const int holder = LastOperatorOfOSMutex(kInstanceLockName);
    if (!hasEnded(holder)) return;
    std::cerr << "kdxcli: the instance lock " << kInstanceLockName << " was left held by process " << holder
              << ", which no longer exists; it has been released." << std::endl;
    ReleaseOSMutex(kInstanceLockName);
    mutex.capture();
}

void cleanup(int status) {
    instanceMutex().release();
    std::exit(status);
}

void installSignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = releaseAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kReleasingSignals) sigaction(signalNumber, &action, nullptr);
}
