// The single-instance lock "TSLKDX_MUTEX" that kdxcli shares with the product's other tools, and
// the ways out of the program that give it back.
#pragma once

#include <string>

#include "common/synchronizationmutex.h"

// The process-wide lock object; constructing it makes no system call, and its destruction at
// program end gives the lock back when this process holds it.
Common::Synchronization::Mutex& instanceMutex();

// Captures the lock once, without waiting. The kernel keeps the process that last changed the
// lock; when the lock is held and that process no longer exists, the hold is stale: it is
// reported in one line on standard error, released by name and captured again, all under the
// lock's takeover file, so that of two runs that find the same stale hold only one takes it. A
// live holder's hold stays, and the lock stays busy for this process. Returns the report, with
// the system's reason, of a lock that could not be reached (its semaphore could not be opened or
// operated), or an empty text when it was taken or is held by another process.
std::string captureInstanceLock();

// Gives the lock back and ends the process with the status.
[[noreturn]] void cleanup(int status);

// Installs the handler that gives the lock back and ends the process with the signal's number,
// for SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGFPE, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2.
void installSignalHandlers();
