// Named locks and triggers shared by the processes of one machine. Each name
// stands for a System V set of one semaphore whose key is derived from the
// file KDXXE_LOCK_FILES_DIR + name. Nothing is undone by the kernel when a
// holder ends: holds and signals outlive their processes.
#pragma once

#include <string>

// Key of a name; -1 when the variable is unset, the path does not fit or the
// file cannot be examined (all such names then share the one set of key -1).
// The directory is read on the first call and kept for the process.
int ipcNameToUnixKey(const char* name);

// Opens the set of a name, creating it when missing (permission bits 0);
// a null name makes a new private set. Returns the set id or -1.
int GetOSMutex(const char* name);

// Opens the set and tries to take the lock without waiting. busy is false
// only when the lock was taken. Returns the set id, also when busy.
int CreateOSMutex(const char* name, bool& busy);

// Waits until the lock is free and takes it, once: an interrupted or failed
// wait returns without the hold. A negative id does nothing.
void WaitMutexClear(int id);
void WaitOSMutexClear(const char* name);

// Waits until the lock is free and takes it, waiting again after a signal.
// True once the lock is held.
bool TakeOSMutexWaiting(int id);

// Ends a hold, whoever made it. False for a negative id or a free lock.
bool ReleaseOSMutex(int id);
bool ReleaseOSMutex(const char* name);

// The folder of the takeover files when KDXXE_LOCK_FILES_DIR is not set, with its "/": one that only
// this process's user may write, so that no other user can make the file first and hold its flock
// for ever. /run/kdx/ for the administrator; for another user $XDG_RUNTIME_DIR/kdx/, or
// /tmp/kdx-<user id>/ when that variable names no absolute path.
std::string OSMutexTakeoverFolder();
// The file under whose exclusive flock a hold of the name is taken over: KDXXE_LOCK_FILES_DIR +
// name + ".takeover", in the takeover folder when the variable is not set.
std::string OSMutexTakeoverFile(const char* name);
// Waits for the exclusive flock of that file (made when missing), which the kernel drops with
// its holder: one process at a time takes a hold over. The takeover folder is made with mode 0700
// when missing. Returns the descriptor to unlock, or -1 with errno set and the reason in
// `refusal` when the folder cannot be made or is not a folder (a link, say) of this user's that
// no one else may write, or the file cannot be made or locked, or is not a regular file of this
// user's.
int LockOSMutexTakeover(const char* name, std::string& refusal);
void UnlockOSMutexTakeover(int takeover);

// The process that made the last change to the set of a name (a hold or a release): the kernel
// keeps it with the semaphore. 0 when no process has changed it, or when that process is not
// visible from here; -1 when the set cannot be opened or read.
int LastOperatorOfOSMutex(const char* name);

// Counting triggers: WaitSem consumes one signal, waiting for it; SignalSem
// adds one. ClearSem removes the set of the name (created first when missing).
// The name must not be null.
void WaitSem(const char* name);
void SignalSem(const char* name);
void ClearSem(const char* name);
