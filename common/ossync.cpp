/*
 * Turns names into System V semaphore sets of one semaphore each and offers them as locks and as
 * triggers, beside a takeover lock held on a file. For a lock, 0 means free and taking it adds
 * one; for a trigger, the value counts signals not yet consumed. A set outlives the processes that
 * use it until it is removed, as ClearSem does, while the takeover lock goes with its open
 * descriptor. The folder setting is read once and serves both kinds.
 */
#include "common/ossync.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const int kNoKey = -1;
const int kPathBufferSize = 256;
const char kTakeoverSuffix[] = ".takeover";
const char kAdministratorTakeoverFolder[] = "/run/kdx/";
const char kRuntimeTakeoverFolder[] = "/kdx/";
const char kUserTakeoverFolderPrefix[] = "/tmp/kdx-";

struct LockFilesDir {
    // Keeps an unset variable apart from an empty one. text is put straight before the name, so it
    // needs its own closing slash: "/a/" and "x" give "/a/x", but "/a" gives "/ax".
    bool set;
    std::string text;
};

LockFilesDir readLockFilesDir() {
    const char* value = getenv("KDXXE_LOCK_FILES_DIR");
    LockFilesDir dir;
    dir.set = value != nullptr;
    dir.text = value ? value : "";
    return dir;
}

// A missing set is created, and on Linux its semaphore starts at 0: a free lock, or a trigger
// without signals.
int openSet(key_t key) { return semget(key, 1, IPC_CREAT); }

// Read on the first call and kept for the process.
const LockFilesDir& lockFilesDir() {
    static const LockFilesDir sLOCK_FILES_DIR = readLockFilesDir();
    return sLOCK_FILES_DIR;
}

}  // namespace

int ipcNameToUnixKey(const char* name) {
    const LockFilesDir& sLOCK_FILES_DIR = lockFilesDir();
    if (!sLOCK_FILES_DIR.set) return kNoKey;
    char path[kPathBufferSize];
    int written = snprintf(path, sizeof path, "%s%s", sLOCK_FILES_DIR.text.c_str(), name);
    // snprintf returns the full length wanted, so 256 or more means that the path was cut and
    // could name another file.
    if (written < 0 || written >= kPathBufferSize) return kNoKey;
    return ftok(path, 0);
}

// A null name makes a new private set on each call, which cannot be found again by name, so the
// caller has to keep the id.
int GetOSMutex(const char* name) { return openSet(name ? ipcNameToUnixKey(name) : IPC_PRIVATE); }

int CreateOSMutex(const char* name, bool& busy) {
    // The kernel does both steps as one: fail at once unless the value is 0, then add one. Without
    // SEM_UNDO the lock survives the process that took it, which the daemon start relies on.
    static sembuf op_lock[2] = {{0, 0, IPC_NOWAIT}, {0, 1, 0}};
    busy = true;
    int id = GetOSMutex(name);
    if (id >= 0 && semop(id, op_lock, 2) == 0) busy = false;
    return id;
}

namespace {

sembuf op_wait_lock[2] = {{0, 0, 0}, {0, 1, 0}};

}  // namespace

// The wait can end in two ways: the value reaches 0 and this process takes the lock, or the set is
// removed and semop fails.
void WaitMutexClear(int id) {
    if (id >= 0) semop(id, op_wait_lock, 2);
}

void WaitOSMutexClear(const char* name) { WaitMutexClear(GetOSMutex(name)); }

bool TakeOSMutexWaiting(int id) {
    if (id < 0) return false;
    while (semop(id, op_wait_lock, 2) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool ReleaseOSMutex(int id) {
    // With IPC_NOWAIT, releasing a lock that is already free fails instead of blocking.
    static sembuf op_unlock[1] = {{0, -1, IPC_NOWAIT}};
    return id >= 0 && semop(id, op_unlock, 1) == 0;
}

bool ReleaseOSMutex(const char* name) {
    int id = GetOSMutex(name);
    return id >= 0 ? ReleaseOSMutex(id) : false;
}

// Each result ends in a slash, which openTakeoverFolder cuts off and OSMutexTakeoverFile needs.
// User 1000 gets /tmp/kdx-1000/ when XDG_RUNTIME_DIR is not an absolute path.
std::string OSMutexTakeoverFolder() {
    if (geteuid() == 0) return kAdministratorTakeoverFolder;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return runtime + std::string(kRuntimeTakeoverFolder);
    return kUserTakeoverFolderPrefix + std::to_string(geteuid()) + "/";
}

std::string OSMutexTakeoverFile(const char* name) {
    const LockFilesDir& dir = lockFilesDir();
    return (dir.set ? dir.text : OSMutexTakeoverFolder()) + name + kTakeoverSuffix;
}

namespace {

// Fails with the error and its reason: the path, then the system's text or the one given.
int refuse(int error, const std::string& path, std::string& refusal, const std::string& reason = std::string()) {
    refusal = path + ": " + (reason.empty() ? std::string(strerror(error)) : reason);
    // Set last, as building the text may change errno.
    errno = error;
    return -1;
}

// The takeover folder, made when missing: a descriptor of it, or -1 when it is not a folder of
// this user's alone. Opened without following a link and examined through that descriptor, so
// that what was examined is what the file is made in.
int openTakeoverFolder(std::string& refusal) {
    // Without its "/", which would have the last step followed even where it is a link.
    std::string folder = OSMutexTakeoverFolder();
    folder.pop_back();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return refuse(errno, folder, refusal);
    // A path descriptor: the folder is examined whoever may read it.
    const int descriptor = open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        struct stat entry = {};
        if (lstat(folder.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
            return refuse(error, folder, refusal, "a link, not a folder");
        if (error == ENOTDIR) return refuse(error, folder, refusal, "not a folder");
        return refuse(error, folder, refusal);
    }
    struct stat status = {};
    std::string reason;
    int error = 0;
    if (fstat(descriptor, &status) != 0) {
        error = errno;
    } else if (status.st_uid != geteuid()) {
        error = EPERM;
        reason =
            "owned by user " + std::to_string(status.st_uid) + ", not by this user (" + std::to_string(geteuid()) + ")";
    } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = EPERM;
        reason = "other users may write in it";
    }
    if (error == 0) return descriptor;
    close(descriptor);
    return refuse(error, folder, refusal, reason);
}

}  // namespace

int LockOSMutexTakeover(const char* name, std::string& refusal) {
    const std::string file = OSMutexTakeoverFile(name);
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    // Not followed through a link, and refused when another user could hold its flock for ever.
    int takeover = -1;
    if (lockFilesDir().set) {
        takeover = open(file.c_str(), flags, 0600);
    } else {
        const int folder = openTakeoverFolder(refusal);
        if (folder < 0) return -1;
        takeover = openat(folder, (name + std::string(kTakeoverSuffix)).c_str(), flags, 0600);
        // close may change errno, and the refusal below has to report the error of openat.
        const int error = errno;
        close(folder);
        errno = error;
    }
    if (takeover < 0) return refuse(errno, file, refusal);
    struct stat status = {};
    int error = 0;
    std::string reason;
    if (fstat(takeover, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        error = EPERM;
        reason = "not a regular file of this user's";
    }
    while (error == 0 && flock(takeover, LOCK_EX) != 0)
        if (errno != EINTR) error = errno;
    if (error == 0) return takeover;
    close(takeover);
    return refuse(error, file, refusal, reason);
}

void UnlockOSMutexTakeover(int takeover) {
    // The explicit unlock frees the lock even while a forked child still holds a copy of the
    // descriptor. The file itself stays, so later callers lock the same one.
    flock(takeover, LOCK_UN);
    close(takeover);
}

int LastOperatorOfOSMutex(const char* name) {
    int id = GetOSMutex(name);
    return id >= 0 ? semctl(id, 0, GETPID) : -1;
}

void WaitSem(const char* name) {
    static sembuf op_lock[1] = {{0, -1, 0}};
    int id = openSet(ipcNameToUnixKey(name));
    // Waits again after an interruption. A SignalSem that came before the wait is not lost, since
    // the semaphore keeps its count.
    while (semop(id, op_lock, 1) != 0 && errno == EINTR) {
    }
}

void SignalSem(const char* name) {
    static sembuf op_unlock[1] = {{0, 1, 0}};
    semop(openSet(ipcNameToUnixKey(name)), op_unlock, 1);
}

// Removal wakes the processes sleeping on the set with an error, which is how the wait in
// StopDaemon learns that the daemon is done.
void ClearSem(const char* name) { semctl(openSet(ipcNameToUnixKey(name)), 0, IPC_RMID, 0); }
