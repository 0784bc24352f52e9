#include "cli/instancelock.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

const int kReleasingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGABRT, SIGFPE,
                                 SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2};

// Only async-signal-safe work here: the release is one semop, and _exit runs no destructors or
// stdio flushes (every print has been flushed already).
void releaseAndEnd(int signalNumber) {
    instanceMutex().release();
    _exit(signalNumber);
}

}  // namespace

Common::Synchronization::Mutex& instanceMutex() {
    static Common::Synchronization::Mutex mutex(Common::string("TSLKDX_MUTEX"));
    return mutex;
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
