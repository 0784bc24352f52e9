#include "common/ossync.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
const char kTakeoverFolderWithoutDir[] = "/tmp/";

struct LockFilesDir {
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
    if (written < 0 || written >= kPathBufferSize) return kNoKey;
    return ftok(path, 0);
}

int GetOSMutex(const char* name) { return openSet(name ? ipcNameToUnixKey(name) : IPC_PRIVATE); }

int CreateOSMutex(const char* name, bool& busy) {
    static sembuf op_lock[2] = {{0, 0, IPC_NOWAIT}, {0, 1, 0}};
    busy = true;
    int id = GetOSMutex(name);
    if (id >= 0 && semop(id, op_lock, 2) == 0) busy = false;
    return id;
}

namespace {

sembuf op_wait_lock[2] = {{0, 0, 0}, {0, 1, 0}};

}  // namespace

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
    static sembuf op_unlock[1] = {{0, -1, IPC_NOWAIT}};
    return id >= 0 && semop(id, op_unlock, 1) == 0;
}

bool ReleaseOSMutex(const char* name) {
    int id = GetOSMutex(name);
    return id >= 0 ? ReleaseOSMutex(id) : false;
}

std::string OSMutexTakeoverFile(const char* name) {
    const LockFilesDir& dir = lockFilesDir();
    return (dir.set ? dir.text : std::string(kTakeoverFolderWithoutDir)) + name + kTakeoverSuffix;
}

int LockOSMutexTakeover(const char* name) {
    // Not followed through a link, and refused when another user could hold its flock for ever.
    const int takeover = open(OSMutexTakeoverFile(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (takeover < 0) return -1;
    struct stat status = {};
    int refusal = 0;
    if (fstat(takeover, &status) != 0)
        refusal = errno;
    else if (!S_ISREG(status.st_mode) || status.st_uid != geteuid())
        refusal = EPERM;
    while (refusal == 0 && flock(takeover, LOCK_EX) != 0)
        if (errno != EINTR) refusal = errno;
    if (refusal == 0) return takeover;
    close(takeover);
    errno = refusal;
    return -1;
}

void UnlockOSMutexTakeover(int takeover) {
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
    while (semop(id, op_lock, 1) != 0 && errno == EINTR) {
    }
}

void SignalSem(const char* name) {
    static sembuf op_unlock[1] = {{0, 1, 0}};
    semop(openSet(ipcNameToUnixKey(name)), op_unlock, 1);
}

void ClearSem(const char* name) { semctl(openSet(ipcNameToUnixKey(name)), 0, IPC_RMID, 0); }
