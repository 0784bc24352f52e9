/*
 * Starts a runnable as a background process and stops it from another process, coordinating them
 * through semaphores named after the runnable. A start takes the running lock, forks, and waits
 * until the daemon side reports the outcome of Start(). The daemon then sleeps on its stop
 * trigger; a later stop signals that trigger and waits for the running lock to vanish. Lock and
 * triggers live in the kernel rather than in a process, so they outlast the starter and pass from
 * one process to the next.
 */
#include "common/daemon.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ossync.h"

namespace {

// Starter, daemon and stopping process each rebuild these names from name(), so name() must give
// the same text in all of them; "x" gives "x_STOP_FRONT_PROCESS_TRIGGER".
std::string ToStopFrontProcessTriggerStr(const std::string name) { return name + "_STOP_FRONT_PROCESS_TRIGGER"; }

std::string ToTermProcessRunningMutexStr(const std::string name) { return name + "_TERM_PROCESS_RUNNING"; }

std::string ToDaemonProcessRunningMutexStr(const std::string name) { return name + "_DAEMON_PROCESS_RUNNING"; }

std::string ToStopDaemonTriggerStr(const std::string name) { return name + "_STOP_DAEMON_TRIGGER"; }

std::string ToInstallationDirStr(const std::string name) {
    const char* value = getenv((name + "_BIN_INSTALLATION_DIR").c_str());
    return value ? value : "";
}

void WaitForFrontEndProcessStopTrigger(const Common::shared_ptr<Runnable>& runnable) {
    WaitSem(ToStopFrontProcessTriggerStr(runnable->name()).c_str());
}

void TriggerFrontEndProcessStop(const Common::shared_ptr<Runnable>& runnable) {
    SignalSem(ToStopFrontProcessTriggerStr(runnable->name()).c_str());
}

void WaitForDaemonStopTrigger(const Common::shared_ptr<Runnable>& runnable) {
    WaitSem(ToStopDaemonTriggerStr(runnable->name()).c_str());
}

void TriggerDaemonProcessStop(const Common::shared_ptr<Runnable>& runnable) {
    SignalSem(ToStopDaemonTriggerStr(runnable->name()).c_str());
}

// The protocol needs four sets of their own: on a shared key a lock would
// consume the triggers' signals. Key -1 is also the set of every other name
// whose lock file is missing.
bool NamesHaveOwnKeys(const std::string& name) {
    const int keys[4] = {
        ipcNameToUnixKey(ToStopFrontProcessTriggerStr(name).c_str()),
        ipcNameToUnixKey(ToTermProcessRunningMutexStr(name).c_str()),
        ipcNameToUnixKey(ToDaemonProcessRunningMutexStr(name).c_str()),
        ipcNameToUnixKey(ToStopDaemonTriggerStr(name).c_str()),
    };
    for (int i = 0; i < 4; ++i) {
        if (keys[i] == -1) return false;
        for (int j = i + 1; j < 4; ++j) {
            if (keys[i] == keys[j]) return false;
        }
    }
    return true;
}

// In the starting process: once the daemon has signalled, a daemon that runs
// still holds its lock; one whose Start() failed has removed it.
int AwaitDaemonStart(const Common::shared_ptr<Runnable>& runnable) {
    WaitForFrontEndProcessStopTrigger(runnable);
    std::string running = ToDaemonProcessRunningMutexStr(runnable->name());
    bool busy = true;
    CreateOSMutex(running.c_str(), busy);
    if (busy) exit(0);
    // The probe above took the free lock itself; left in place, it would make the next start
    // report a running daemon.
    ClearSem(running.c_str());
    return OSFunctions::RUNNABLE_RESULT_START_FAILED;
}

enum EnProcessSide { NO_DAEMON, DAEMON_SIDE, STARTER_SIDE };

EnProcessSide SwitchToDaemonProcess(const Common::shared_ptr<Runnable>& runnable) {
    std::string directory = ToInstallationDirStr(runnable->name());
    // Decided before the fork, so without a directory the calling process stays whole and
    // StartRunnableAsDaemon only gives its lock back.
    if (directory.empty()) return NO_DAEMON;
    if (daemon_fork(false)) return STARTER_SIDE;
    if (chdir(directory.c_str()) != 0) {
        // The daemon runs on in the directory it inherited.
    }
    return DAEMON_SIDE;
}

int StartRunnableAsDaemon(const Common::shared_ptr<Runnable>& runnable) {
    std::string running = ToDaemonProcessRunningMutexStr(runnable->name());
    bool busy = true;
    // Taken before the fork, so of two starts at once one is turned away here. The lock is a
    // semaphore value without undo, so it stays held for the daemon when the starter exits.
    CreateOSMutex(running.c_str(), busy);
    if (busy) return OSFunctions::RUNNABLE_RESULT_ALREADY_RUNNING;
    int result = OSFunctions::RUNNABLE_RESULT_DONE;
    switch (SwitchToDaemonProcess(runnable)) {
        case STARTER_SIDE:
            return AwaitDaemonStart(runnable);
        case NO_DAEMON:
            break;
        case DAEMON_SIDE:
            if (runnable->Start()) {
                TriggerFrontEndProcessStop(runnable);
                WaitForDaemonStopTrigger(runnable);
                // Stop() comes before the lock is removed below, since StopDaemon takes that
                // removal as the end of the work.
                runnable->Stop();
            } else {
                // Removed before the starter is woken, so that it sees the failure.
                ClearSem(running.c_str());
                TriggerFrontEndProcessStop(runnable);
                return OSFunctions::RUNNABLE_RESULT_START_FAILED;
            }
            break;
    }
    ClearSem(running.c_str());
    return result;
}

int StopDaemon(const Common::shared_ptr<Runnable>& runnable) {
    const std::string name = runnable->name();
    bool busy = true;
    CreateOSMutex(ToTermProcessRunningMutexStr(name).c_str(), busy);
    // Another stop is under way; its locks and triggers stay as they are.
    if (busy) return OSFunctions::RUNNABLE_RESULT_STOP_IN_PROGRESS;
    std::string running = ToDaemonProcessRunningMutexStr(name);
    int result;
    CreateOSMutex(running.c_str(), busy);
    if (busy) {
        TriggerDaemonProcessStop(runnable);
        // Returns when the daemon's ClearSem removes the set, which ends the wait with an error.
        WaitOSMutexClear(running.c_str());
        result = OSFunctions::RUNNABLE_RESULT_DONE;
    } else {
        ClearSem(running.c_str());
        result = OSFunctions::RUNNABLE_RESULT_NOT_RUNNING;
    }
    ClearSem(ToStopFrontProcessTriggerStr(name).c_str());
    ClearSem(ToStopDaemonTriggerStr(name).c_str());
    ClearSem(running.c_str());
    // Released last, so a second stop is refused while the other sets are being removed.
    ClearSem(ToTermProcessRunningMutexStr(name).c_str());
    return result;
}

}  // namespace

namespace OSFunctions {

int ManageRunnable(EnRunnableCommand command, Common::shared_ptr<Runnable> runnable) {
    if (command != RUNNABLE_COMMAND_START && command != RUNNABLE_COMMAND_START_AS_DAEMON &&
        command != RUNNABLE_COMMAND_STOP)
        return RUNNABLE_RESULT_UNKNOWN_COMMAND;
    if (!NamesHaveOwnKeys(runnable->name())) return RUNNABLE_RESULT_NAMES_SHARE_KEY;
    if (command == RUNNABLE_COMMAND_STOP) return StopDaemon(runnable);
    return StartRunnableAsDaemon(runnable);
}

}  // namespace OSFunctions

namespace {

void redirectToNull(int descriptor, int flags) {
    int null = open("/dev/null", flags);
    if (null < 0) return;
    // open gives the lowest free number, so if the descriptor was closed beforehand, the new one
    // is already in place and must stay open.
    if (null != descriptor) {
        dup2(null, descriptor);
        close(null);
    }
}

}  // namespace

bool daemon_fork(bool ignoreChildSignals) {
    // A process whose parent is 1 is taken as already detached: it does not fork and goes on as
    // the daemon itself.
    if (getppid() != 1) {
        signal(SIGTTOU, SIG_IGN);
        signal(SIGTTIN, SIG_IGN);
        signal(SIGTSTP, SIG_IGN);
        pid_t child = fork();
        if (child > 0) return true;
        setpgrp();
        signal(SIGHUP, SIG_IGN);
        child = fork();
        // The middle process ends, which leaves the daemon without its parent; _exit skips the
        // exit handlers and buffered output copied from the starter.
        if (child > 0) _exit(0);
    }
    for (int descriptor = 0; descriptor < 256; ++descriptor) {
        if (descriptor == 0)
            redirectToNull(descriptor, O_RDONLY);
        else if (descriptor <= 2)
            redirectToNull(descriptor, O_WRONLY);
        else
            close(descriptor);
    }
    errno = 0;
    umask(0);
    // Ignoring SIGCHLD makes the kernel reap children itself, so a later wait could not collect
    // their status; SwitchToDaemonProcess passes false.
    if (ignoreChildSignals) signal(SIGCHLD, SIG_IGN);
    return false;
}
