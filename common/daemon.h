// Running a program object as a daemon: the runnable interface, its commands and the fork.
#pragma once

#include <string>

#include "common/ctlsharedptr.h"

// A program object that can run as a daemon.
class Runnable {
public:
    virtual ~Runnable() {}
    virtual std::string name() = 0;
    // Starts the work in the daemon and returns promptly; true when it runs.
    virtual bool Start() = 0;
    // Ends the work that Start() began.
    virtual void Stop() = 0;
};

namespace OSFunctions {

enum EnRunnableCommand : int {
    RUNNABLE_COMMAND_START = 1,
    RUNNABLE_COMMAND_START_AS_DAEMON = 2,
    RUNNABLE_COMMAND_STOP = 3
};

enum EnRunnableResult : int {
    RUNNABLE_RESULT_DONE = 0,
    RUNNABLE_RESULT_ALREADY_RUNNING = 1,
    RUNNABLE_RESULT_START_FAILED = 2,
    RUNNABLE_RESULT_NOT_RUNNING = 3,
    RUNNABLE_RESULT_UNKNOWN_COMMAND = 4,
    RUNNABLE_RESULT_STOP_IN_PROGRESS = 5,
    // The locks and triggers of the name would not be told apart: their
    // lock files are missing or give one key.
    RUNNABLE_RESULT_NAMES_SHARE_KEY = 6
};

// Starts the runnable as a daemon, or stops the daemon of its name from
// another process. A successful start ends the starting process with status
// 0; in the daemon the call returns once the runnable has stopped or failed
// to start. The daemon's working directory is the value of the variable
// name + "_BIN_INSTALLATION_DIR"; without it no daemon is made.
int ManageRunnable(EnRunnableCommand command, Common::shared_ptr<Runnable> runnable);

}  // namespace OSFunctions

// Detaches the process from its terminal and parent: true in the calling
// process, false in the daemon, whose descriptors 0 to 2 lead to /dev/null
// and 3 to 255 are closed.
bool daemon_fork(bool ignoreChildSignals);
