#include "cli/program/instancelock.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include "common/ossync.h"

namespace {

using Common::Synchronization::Mutex;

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

// One run at a time: a second run that found the same stale hold would otherwise release the hold
// the first had just taken, and both would write. After the first, the next run finds the lock
// held by a live process (or free).
void takeOverStaleHold(Mutex& mutex) {
    std::string refusal;
    const int takeover = LockOSMutexTakeover(kInstanceLockName, refusal);
    if (takeover < 0) {
        std::cerr << "kdxcli: the instance lock " << kInstanceLockName
                  << " is held by a process that no longer exists, but cannot be taken over: " << refusal << std::endl;
        return;
    }
    if (!mutex.capture()) {
        const int holder = LastOperatorOfOSMutex(kInstanceLockName);
        if (hasEnded(holder)) {
            std::cerr << "kdxcli: the instance lock " << kInstanceLockName << " was left held by process " << holder
                      << ", which no longer exists; it has been released." << std::endl;
            ReleaseOSMutex(kInstanceLockName);
            mutex.capture();
        }
    }
    UnlockOSMutexTakeover(takeover);
}

// The report of a lock whose semaphore cannot be opened or operated, with the system's reason.
std::string unreachableBecause(int error) {
    std::string report =
        std::string("The single-instance lock ") + kInstanceLockName + " cannot be reached: " + std::strerror(error);
    if (error == EACCES || error == EPERM)
        report +=
            " (its semaphore can be operated only by a process exempt from IPC permission checks, with "
            "CAP_IPC_OWNER)";
    return report + ".";
}

}  // namespace

Mutex& instanceMutex() {
    static Mutex mutex{Common::string(kInstanceLockName)};
    return mutex;
}

std::string captureInstanceLock() {
    Mutex& mutex = instanceMutex();
    if (mutex.capture()) return std::string();
    // The try-lock is the last call of a failed capture: its error tells a held lock (it would
    // have to wait) from one that cannot be reached.
    const int refusal = errno;
    if (refusal != EAGAIN) return unreachableBecause(refusal);
    if (hasEnded(LastOperatorOfOSMutex(kInstanceLockName))) takeOverStaleHold(mutex);
    return std::string();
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
