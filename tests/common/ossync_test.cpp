// Named locks between processes. Every key is derived in a child process,
// which sets its own lock directory first: the directory is read once per
// process.

#include "common/ossync.h"
#include "common/synchronizationmutex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <string>
#include <sched.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/forkedprocess.h"
#include "tests/common/lockdirectory.h"

using Common::Synchronization::Mutex;
using kdxtest::LockDirectory;
using kdxtest::Partner;
using kdxtest::runInChild;
using kdxtest::semaphoreValue;
using kdxtest::setExists;

namespace {

const char* const kShellLock = "TSLKDX_MUTEX";

// Each test gets a lock directory of its own, so lock files and the keys derived from them are not
// shared between tests. The expectations inside runInChild run in the child, and the test itself
// only compares its exit status with 0.
class NamedLockTest : public ::testing::Test {
protected:
    LockDirectory m_dir;
};

TEST_F(NamedLockTest, KeyIsThatOfTheLockFileInTheDirectory) {
    m_dir.createFiles({kShellLock, "OTHER_LOCK"});
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  EXPECT_EQ(m_dir.key(kShellLock), ipcNameToUnixKey(kShellLock));
                  EXPECT_EQ(m_dir.key("OTHER_LOCK"), ipcNameToUnixKey("OTHER_LOCK"));
                  EXPECT_NE(ipcNameToUnixKey(kShellLock), ipcNameToUnixKey("OTHER_LOCK"));
                  // ftok reports failure as -1. If both sides of the equalities above had failed
                  // alike, they would still match, so this line proves that a real key was
                  // compared.
                  EXPECT_NE(-1, ipcNameToUnixKey(kShellLock));
              }));
}

TEST_F(NamedLockTest, DirectoryWithoutSlashBecomesPrefixOfFileName) {
    std::string file = m_dir.createFile(std::string("x") + kShellLock);
    EXPECT_EQ(0, runInChild([&] {
                  // The variable's value is put before the lock name as it stands, with no slash
                  // added. Here it ends in "x", so the file looked up is "xTSLKDX_MUTEX" inside
                  // the directory, not "TSLKDX_MUTEX" inside a folder named "x".
                  setenv("KDXXE_LOCK_FILES_DIR", (m_dir.path() + "x").c_str(), 1);
                  EXPECT_EQ(ftok(file.c_str(), 0), ipcNameToUnixKey(kShellLock));
              }));
}

TEST_F(NamedLockTest, DirectoryIsReadOncePerProcess) {
    LockDirectory later;
    m_dir.createFile(kShellLock);
    later.createFile(kShellLock);
    // The two directories must give different keys, or the child could not tell which of them a
    // later lookup had used.
    ASSERT_NE(m_dir.key(kShellLock), later.key(kShellLock));
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  int first = ipcNameToUnixKey(kShellLock);
                  // The environment changes after the first lookup. The key must still be that of
                  // m_dir, which is why a process has to set its directory before it touches any
                  // named lock.
                  later.use();
                  EXPECT_EQ(first, ipcNameToUnixKey(kShellLock));
                  EXPECT_EQ(m_dir.key(kShellLock), ipcNameToUnixKey(kShellLock));
              }));
}

TEST_F(NamedLockTest, UnsetDirectoryGivesKeyMinusOne) {
    // A file of that name in the working directory must not be used.
    std::string file = m_dir.createFile(kShellLock);
    EXPECT_EQ(0, runInChild([&] {
                  unsetenv("KDXXE_LOCK_FILES_DIR");
                  // From inside the directory the bare name would resolve to an existing file, so
                  // a result of -1 shows that the name is not tried on its own.
                  ASSERT_EQ(0, chdir(m_dir.path().c_str()));
                  EXPECT_EQ(-1, ipcNameToUnixKey(kShellLock));
              }));
}

TEST_F(NamedLockTest, PathLongerThanBufferGivesKeyMinusOne) {
    // The first 255 characters of the joined path name an existing file, so a
    // path cut to the buffer would find a key. With one character more the
    // path is 256 long and its terminator no longer fits.
    const std::string::size_type limit = 255;
    // Directory path and file name together come to exactly 255 characters: a path of 20
    // characters, say, gets a name of 235.
    std::string fileName(limit - m_dir.path().size(), 'b');
    m_dir.createFile(fileName);
    // The file name is split after ten characters between the variable and the lock name. Joined
    // again with a tail they give 259 characters for "TAIL" and 256 for "T", the shortest length
    // that must fail.
    std::string prefix = m_dir.path() + fileName.substr(0, 10);
    for (const char* tail : {"TAIL", "T"}) {
        std::string name = fileName.substr(10) + tail;
        // Confirms the trap: the joined path cut to 255 characters does give a key. Without this
        // check the -1 below could simply mean that the file is missing.
        ASSERT_NE(-1, ftok((prefix + name).substr(0, limit).c_str(), 0));
        EXPECT_EQ(0, runInChild([&] {
                      setenv("KDXXE_LOCK_FILES_DIR", prefix.c_str(), 1);
                      EXPECT_EQ(-1, ipcNameToUnixKey(name.c_str())) << (prefix + name).size() << " characters";
                  }));
    }
}

TEST_F(NamedLockTest, NewSetHasPermissionBitsZeroAndTakesTheHold) {
    m_dir.createFile(kShellLock);
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  Mutex lock(kShellLock);
                  // A new object starts as released and touches no semaphore. The set is opened by
                  // the first capture, so an object may be constructed before anyone needs the
                  // lock.
                  EXPECT_EQ(Mutex::MUTEX_RELEASED, lock.eMutexState());
                  EXPECT_FALSE(setExists(m_dir.key(kShellLock))) << "the constructor opened the set";
                  EXPECT_TRUE(lock.capture());
                  EXPECT_EQ(Mutex::MUTEX_HELD, lock.eMutexState());
                  // Capturing an object that already holds the lock succeeds without counting
                  // again. The value stays 1, so the single release below is enough to free it.
                  EXPECT_TRUE(lock.capture());
                  EXPECT_EQ(1, semaphoreValue(m_dir.key(kShellLock)));
                  semid_ds info;
                  // semget with flags 0 only opens an existing set and asks for no permission.
                  // IPC_STAT does need read permission, and as the set grants none to anybody, the
                  // call succeeds only for a process with the privilege to override that, such as
                  // root.
                  ASSERT_EQ(0, semctl(semget(m_dir.key(kShellLock), 1, 0), 0, IPC_STAT, &info));
                  EXPECT_EQ(0u, info.sem_perm.mode & 0777);
                  EXPECT_EQ(1u, info.sem_nsems);
                  EXPECT_TRUE(lock.release());
                  EXPECT_EQ(Mutex::MUTEX_RELEASED, lock.eMutexState());
                  // In a lock the value 0 means free and 1 means held. The set itself stays in
                  // place after the release.
                  EXPECT_EQ(0, semaphoreValue(m_dir.key(kShellLock)));
              }));
}

TEST_F(NamedLockTest, SecondObjectOfOneNameIsBusyUntilTheFirstReleases) {
    m_dir.createFile(kShellLock);
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  Mutex first(kShellLock);
                  // Made with new so that it can be destroyed while the first object still holds
                  // the lock.
                  Mutex* second = new Mutex(kShellLock);
                  ASSERT_TRUE(first.capture());
                  // The hold belongs to the object, not to the process: a second object of the
                  // same name in the same process is refused like a stranger.
                  EXPECT_FALSE(second->capture());
                  EXPECT_EQ(Mutex::MUTEX_BUSY, second->eMutexState());
                  EXPECT_FALSE(second->release()) << "a busy object holds nothing to release";
                  EXPECT_EQ(Mutex::MUTEX_BUSY, second->eMutexState());
                  EXPECT_EQ(1, semaphoreValue(m_dir.key(kShellLock)));
                  delete second;  // a busy object leaves the hold of the other alone
                  EXPECT_EQ(1, semaphoreValue(m_dir.key(kShellLock)));
                  EXPECT_TRUE(first.release());
                  // Releasing an object that is already released reports success, whereas the busy
                  // object above reports failure. Callers can therefore release twice without
                  // harm, but cannot free a lock held by another object.
                  EXPECT_TRUE(first.release()) << "released already";
                  // The third object is left holding the lock when the body ends, so its
                  // destructor has to give it back. The value read by the parent afterwards shows
                  // that it did.
                  Mutex third(kShellLock);
                  EXPECT_TRUE(third.capture());
              }));
    EXPECT_EQ(0, semaphoreValue(m_dir.key(kShellLock))) << "destroying a held object releases it";
}

TEST_F(NamedLockTest, SecondProcessIsRefusedWhileTheFirstHoldsAndServedAfterItsNormalExit) {
    m_dir.createFile(kShellLock);
    // The partner is a second process kept in step by two messages: awaitReady returns the mark
    // sent by signalReady, 'r' if none is named, and finish lets it pass awaitGo and yields its
    // exit status.
    Partner holder([&](Partner& self) {
        m_dir.use();
        // exit does not unwind the stack, so the destructor of an automatic object would not run
        // and the lock would stay held. Objects with static storage are destroyed by exit.
        static Mutex lock(kShellLock);  // given back by exit, as in the shell
        EXPECT_TRUE(lock.capture());
        self.signalReady();
        self.awaitGo();
        // The body ends the process itself, so it must turn recorded failures into the exit
        // status. Otherwise a failed capture in this process would go unnoticed by the test.
        exit(::testing::Test::HasFailure() ? 1 : 0);
    });
    ASSERT_EQ('r', holder.awaitReady());
    // The holder is parked in awaitGo at this point, so the lock is certainly held while this
    // process tries it.
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  Mutex lock(kShellLock);
                  EXPECT_FALSE(lock.capture());
                  EXPECT_EQ(Mutex::MUTEX_BUSY, lock.eMutexState());
              }));
    EXPECT_EQ(0, holder.finish());
    // A fresh process finds the lock free, since the holder's normal exit ran the destructor of
    // its static object.
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  Mutex lock(kShellLock);
                  EXPECT_TRUE(lock.capture());
              }));
}

TEST_F(NamedLockTest, HoldOfKilledProcessStaysUntilReleasedByName) {
    m_dir.createFile(kShellLock);
    Partner holder([&](Partner& self) {
        m_dir.use();
        Mutex lock(kShellLock);
        EXPECT_TRUE(lock.capture());
        self.signalReady();
        self.awaitGo();
    });
    ASSERT_EQ('r', holder.awaitReady());
    // SIGKILL cannot be caught, so no destructor and no exit handler runs in the holder. What
    // remains is what the kernel keeps by itself.
    kill(holder.pid(), SIGKILL);
    // Death by a signal is reported as in a shell, as 128 plus the signal number: 137 for SIGKILL,
    // which is 9.
    EXPECT_EQ(128 + SIGKILL, holder.exitCode());
    // The kernel does not undo the hold when the process dies. The value stays 1 and the lock
    // counts as taken, although nobody is left to release it.
    EXPECT_EQ(1, semaphoreValue(m_dir.key(kShellLock)));
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  Mutex lock(kShellLock);
                  EXPECT_FALSE(lock.capture());
                  // Release by name asks for no ownership: this process never held the lock and
                  // frees it all the same. Use it only when the holder is known to be gone, as it
                  // would take the lock from a live one too.
                  EXPECT_TRUE(ReleaseOSMutex(kShellLock));
                  EXPECT_FALSE(ReleaseOSMutex(kShellLock)) << "a free lock cannot be released";
                  // Busy is not a final state. The same object that was refused above makes a new
                  // attempt and gets the lock.
                  EXPECT_TRUE(lock.capture()) << "a busy object tries again";
              }));
}

TEST_F(NamedLockTest, TheLastProcessToChangeALockIsKnownByItsNumber) {
    m_dir.createFile(kShellLock);
    Partner holder([&](Partner& self) {
        m_dir.use();
        // Asking already opens the set, and no process has operated on it yet, hence the number 0
        // instead of a process number.
        EXPECT_EQ(0, LastOperatorOfOSMutex(kShellLock)) << "a new set has not been changed";
        Mutex lock(kShellLock);
        EXPECT_TRUE(lock.capture());
        self.signalReady();
        self.awaitGo();
    });
    ASSERT_EQ('r', holder.awaitReady());
    const pid_t holderPid = holder.pid();
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  EXPECT_EQ(holderPid, LastOperatorOfOSMutex(kShellLock));
                  Mutex lock(kShellLock);
                  EXPECT_FALSE(lock.capture());
                  // Only an operation that succeeds is recorded. The refused capture just above
                  // leaves the holder's number in place, so a process that was turned away can
                  // still find out who has the lock.
                  EXPECT_EQ(holderPid, LastOperatorOfOSMutex(kShellLock)) << "a refused capture changes nothing";
                  EXPECT_TRUE(ReleaseOSMutex(kShellLock));
                  // A release counts as a change just as a capture does. After it the number names
                  // the releasing process, so it identifies the holder only while the lock is
                  // held.
                  EXPECT_EQ(getpid(), LastOperatorOfOSMutex(kShellLock));
              }));
    // The holder's lock was released behind its back. Its destructor then meets a lock that is
    // already free, and the process must still end with status 0.
    EXPECT_EQ(0, holder.finish());
}

TEST_F(NamedLockTest, ProcessWithoutRightsOpensTheSetButFindsItBusy) {
    m_dir.createFile(kShellLock);
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  // All three user ids are given up, which also takes away root's privilege to
                  // override permission bits. The set is then made by the capture below, and with
                  // bits of zero even its creator may not operate on it.
                  ASSERT_EQ(0, setresuid(65534, 65534, 65534));
                  Mutex lock(kShellLock);
                  EXPECT_FALSE(lock.capture());
                  EXPECT_EQ(Mutex::MUTEX_BUSY, lock.eMutexState());
                  // Opening the set asks for no permission and therefore still works. A lock that
                  // may not be operated on is reported as busy, not as missing.
                  EXPECT_GE(GetOSMutex(kShellLock), 0);
              }));
    EXPECT_EQ(0, semaphoreValue(m_dir.key(kShellLock)));
}

TEST_F(NamedLockTest, TriggerCountsSignalsAndBlocksWhenNoneIsLeft) {
    const char* trigger = "STOP_TRIGGER";
    m_dir.createFile(trigger);
    Partner waiter([&](Partner& self) {
        m_dir.use();
        // Used as a trigger, the semaphore is a counter. Three signals raise it to 3, three waits
        // bring it back to 0, and the fourth wait has nothing left to take. Signals sent before
        // anyone waits are thus not lost.
        SignalSem(trigger);
        SignalSem(trigger);
        SignalSem(trigger);
        WaitSem(trigger);
        WaitSem(trigger);
        WaitSem(trigger);
        self.signalReady('3');
        WaitSem(trigger);
        self.signalReady('4');
    });
    ASSERT_EQ('3', waiter.awaitReady());
    // GETNCNT counts the processes waiting for the value to rise. A blocked process cannot report
    // that it is blocked, so the kernel's count is polled instead.
    EXPECT_TRUE(kdxtest::eventually([&] { return kdxtest::waiters(m_dir.key(trigger), GETNCNT) == 1; }))
        << "the fourth wait does not block";
    EXPECT_EQ(0, semaphoreValue(m_dir.key(trigger)));
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  // One signal from another process lets exactly the one pending wait through,
                  // after which the partner sends '4' and ends by itself.
                  SignalSem(trigger);
              }));
    EXPECT_EQ('4', waiter.awaitReady());
    EXPECT_EQ(0, waiter.exitCode());
}

TEST_F(NamedLockTest, ClearAndReleaseOfAMissingSet) {
    m_dir.createFiles({"NEVER_USED", "NOT_HELD"});
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  // Clearing a name whose set does not exist leaves it that way, while a release
                  // by name first makes the set, with value 0, and then fails because nothing is
                  // held.
                  ClearSem("NEVER_USED");
                  EXPECT_FALSE(ReleaseOSMutex("NOT_HELD"));
              }));
    EXPECT_FALSE(setExists(m_dir.key("NEVER_USED")));
    EXPECT_EQ(0, semaphoreValue(m_dir.key("NOT_HELD"))) << "release opens the set";
}

TEST_F(NamedLockTest, ClearEndsTheHoldAndTheWaitOfOthers) {
    const char* trigger = "CLEARED_TRIGGER";
    m_dir.createFiles({kShellLock, trigger});
    Partner waiter([&](Partner& self) {
        m_dir.use();
        WaitSem(trigger);
        self.signalReady('w');
    });
    // The partner must already be blocked before the trigger is cleared. If the clear came first,
    // the wait would make a new set afterwards and sleep on it with nobody to signal.
    ASSERT_TRUE(kdxtest::eventually([&] { return kdxtest::waiters(m_dir.key(trigger), GETNCNT) == 1; }));
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  // The flag starts as true, so the false expected below must have been written by
                  // the call.
                  bool busy = true;
                  CreateOSMutex(kShellLock, busy);
                  EXPECT_FALSE(busy);
                  ClearSem(kShellLock);
                  // Removing a set wakes the processes blocked on it with an error. WaitSem has to
                  // return then and not start waiting again, or the partner would never send its
                  // 'w'.
                  ClearSem(trigger);
                  // The name now opens a new set that is free, whatever the state of the removed
                  // one was.
                  CreateOSMutex(kShellLock, busy);
                  EXPECT_FALSE(busy) << "a removed set holds nothing";
              }));
    EXPECT_EQ('w', waiter.awaitReady());
    EXPECT_EQ(0, waiter.exitCode());
}

TEST_F(NamedLockTest, NullNameMakesANewPrivateSetEachTime) {
    int ids[2] = {-1, -1};
    bool busy[2] = {true, true};
    ids[0] = CreateOSMutex(nullptr, busy[0]);
    ids[1] = CreateOSMutex(nullptr, busy[1]);
    for (int id : ids) {
        // Semaphore sets outlive the process that made them, and a private set has no key by which
        // it could be found again. It can only be removed through its id, which is done before
        // anything is checked.
        if (id >= 0) semctl(id, 0, IPC_RMID);
    }
    EXPECT_GE(ids[0], 0);
    EXPECT_GE(ids[1], 0);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_FALSE(busy[0]);
    EXPECT_FALSE(busy[1]);
}

TEST_F(NamedLockTest, NegativeIdsAreRefused) {
    // -1 is what semget returns on failure, so an id from a failed open may arrive here. The calls
    // must report failure or return, and WaitMutexClear, which has no result, can only fail by
    // hanging.
    EXPECT_FALSE(ReleaseOSMutex(-1));
    EXPECT_FALSE(TakeOSMutexWaiting(-1));
    WaitMutexClear(-1);  // returns at once
}

// Wait() blocks while another process holds the lock, keeps waiting through
// a signal, and then holds the lock as the object's own.
TEST_F(NamedLockTest, WaitTakesTheLockOnceFreeAndGivesItBackLater) {
    m_dir.createFile(kShellLock);
    Partner holder([&](Partner& self) {
        m_dir.use();
        Mutex lock(kShellLock);
        EXPECT_TRUE(lock.capture());
        self.signalReady();
        self.awaitGo();
    });
    ASSERT_EQ('r', holder.awaitReady());
    // The handler is a lambda without captures, as sa_handler requires, so it reaches the pipe
    // through a static variable. The pipe is made before the partner starts, so that both
    // processes share it.
    static int s_interrupted[2];
    ASSERT_EQ(0, pipe(s_interrupted));
    Partner waiter([&](Partner& self) {
        m_dir.use();
        struct sigaction action = {};
        // write may be called in a signal handler, unlike most library functions. The byte tells
        // the test that the handler has really run.
        action.sa_handler = [](int) { (void)!write(s_interrupted[1], "i", 1); };
        sigaction(SIGUSR1, &action, nullptr);
        Mutex lock(kShellLock);
        lock.Wait();
        EXPECT_EQ(Mutex::MUTEX_HELD, lock.eMutexState());
        EXPECT_EQ(1, semaphoreValue(m_dir.key(kShellLock)));
        self.signalReady('h');
        self.awaitGo();
    });
    // GETZCNT counts the processes waiting for the value to become zero, which is how Wait sleeps
    // on a held lock. Only once it is 1 will the signal strike a blocked wait and not the code
    // before it.
    ASSERT_TRUE(kdxtest::eventually([&] { return kdxtest::waiters(m_dir.key(kShellLock), GETZCNT) == 1; }));
    kill(waiter.pid(), SIGUSR1);
    char mark = 0;
    // The read blocks until the handler has run, so the interruption comes before the holder lets
    // go. Were the order left open, the wait could end normally without ever having been
    // interrupted.
    EXPECT_EQ(1, read(s_interrupted[0], &mark, 1));
    EXPECT_EQ(0, holder.finish());
    EXPECT_EQ('h', waiter.awaitReady());
    EXPECT_EQ(0, waiter.finish());
    EXPECT_EQ(0, semaphoreValue(m_dir.key(kShellLock))) << "the destructor gives back what Wait took";
    close(s_interrupted[0]);
    close(s_interrupted[1]);
}

TEST_F(NamedLockTest, WaitOSMutexClearTakesAFreeLock) {
    m_dir.createFile(kShellLock);
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  WaitOSMutexClear(kShellLock);
                  // Despite its name the call does more than wait for a free lock: it takes it,
                  // and a later CreateOSMutex for the same name reports busy.
                  EXPECT_EQ(1, semaphoreValue(m_dir.key(kShellLock)));
                  bool busy = false;
                  CreateOSMutex(kShellLock, busy);
                  EXPECT_TRUE(busy);
              }));
}

// A stale hold is taken over under the exclusive flock of the lock folder's takeover file, which
// the kernel drops when its holder ends. A link there, or a file of another user (who could hold
// its flock for ever), is refused, and nothing is made through the link.
TEST_F(NamedLockTest, TheTakeoverFileIsLockedByOneProcessAndNeverALinkOrAnotherUsersFile) {
    const std::string file = m_dir.path() + kShellLock + ".takeover";
    const std::string target = m_dir.path() + "elsewhere";
    // The link points to a file that does not exist. An open with O_CREAT that followed it would
    // create the target, which is what the access check after the child looks for.
    ASSERT_EQ(0, symlink(target.c_str(), file.c_str()));
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  EXPECT_EQ(file, OSMutexTakeoverFile(kShellLock));
                  std::string refusal;
                  EXPECT_EQ(-1, LockOSMutexTakeover(kShellLock, refusal));
                  EXPECT_EQ(ELOOP, errno);
                  // The refusal text carries the path and the system's message, and errno must
                  // still hold the same error after that text has been built.
                  EXPECT_EQ(refusal, file + ": " + strerror(ELOOP));
              }));
    EXPECT_NE(0, access(target.c_str(), F_OK)) << "the link was followed";
    unlink(file.c_str());

    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    // The file now belongs to another user. Root could open it regardless, so the refusal has to
    // come from looking at the owner and not from a failed open.
    ASSERT_EQ(0, chown(file.c_str(), 65534, 65534));
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  std::string refusal;
                  EXPECT_EQ(-1, LockOSMutexTakeover(kShellLock, refusal));
                  EXPECT_EQ(EPERM, errno);
                  EXPECT_EQ(refusal, file + ": not a regular file of this user's");
              }));
    // The file goes back to this user, so the partner below meets an ordinary leftover takeover
    // file and must be able to lock it.
    ASSERT_EQ(0, chown(file.c_str(), geteuid(), getegid()));

    Partner holder([&](Partner& self) {
        m_dir.use();
        std::string refusal;
        EXPECT_GE(LockOSMutexTakeover(kShellLock, refusal), 0);
        self.signalReady();
        self.awaitGo();
    });
    ASSERT_EQ('r', holder.awaitReady());
    // An flock belongs to one opening of a file, so this separate open competes with the partner's
    // even though the path is the same. LOCK_NB makes the attempt fail at once instead of blocking
    // the test.
    const int other = open(file.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_NE(0, flock(other, LOCK_EX | LOCK_NB)) << "the takeover flock is exclusive";
    EXPECT_EQ(0, holder.finish());
    EXPECT_EQ(0, flock(other, LOCK_EX | LOCK_NB)) << "the flock ends with its holder";
    close(other);
    unlink(file.c_str());
}

// Without a lock directory the takeover file lies in a folder that only this user may write: in
// the shared temporary folder any user could make it first and hold its flock for ever, so that
// no stale hold would ever be taken over. Each case runs in a child with mount points of its own,
// where an empty /run and /tmp stand in for the machine's.
class TakeoverFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "only root may give a process mount points of its own";
    }
    // In the child: its own empty /run and /tmp, and no lock directory.
    static bool ownRunAndTmp() {
        unsetenv("KDXXE_LOCK_FILES_DIR");
        // The order matters and a failure stops the chain. The process leaves the shared mount
        // namespace first, then makes its mounts private, as otherwise the two tmpfs mounts could
        // spread to the machine's own /run and /tmp.
        const bool made = unshare(CLONE_NEWNS) == 0 &&
                          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                          mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0 &&
                          mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0;
        // ASSERT macros cannot be used in a function that returns a value. The failure is recorded
        // here, and the caller's ASSERT_TRUE on the result ends the test body.
        if (!made) ADD_FAILURE() << "no mount points of its own: " << strerror(errno);
        return made;
    }
};

struct stat statusOf(const std::string& path) {
    // lstat describes a link itself and not its target. The zeroed structure gives the later
    // checks defined values if the call fails.
    struct stat status = {};
    EXPECT_EQ(0, lstat(path.c_str(), &status)) << path;
    return status;
}

TEST_F(TakeoverFolderTest, TheAdministratorsIsMadeUnderRunForItAloneAndRefusedWhenAnyoneElseCouldWriteThere) {
    const char kFolder[] = "/run/kdx";
    // An empty refusal marks a folder that must be accepted. Otherwise the text and the errno are
    // both expected exactly.
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string refusal;
        int error;
    } cases[] = {
        {"missing", [] {}, "", 0},
        {"its own", [&] { mkdir(kFolder, 0700); }, "", 0},
        {"a link", [&] { symlink("/tmp/elsewhere", kFolder); }, "/run/kdx: a link, not a folder", ENOTDIR},
        {"a file", [&] { close(open(kFolder, O_CREAT | O_WRONLY, 0600)); }, "/run/kdx: not a folder", ENOTDIR},
        {"another user's",
         [&] {
             mkdir(kFolder, 0700);
             chown(kFolder, 65534, 65534);
         },
         "/run/kdx: owned by user 65534, not by this user (0)", EPERM},
        {"writable by its group",
         [&] {
             mkdir(kFolder, 0700);
             // mkdir's mode is cut by the umask: with 022, a request for 0770 would give 0750 and
             // lose the group's write bit. chmod is not affected by it, so the bits are set
             // separately.
             chmod(kFolder, 0770);
         },
         "/run/kdx: other users may write in it", EPERM},
        {"writable by all",
         [&] {
             mkdir(kFolder, 0700);
             // 01703 lets others write and search, with the sticky bit on top. The sticky bit
             // keeps users from removing each other's files but not from making new ones, so the
             // folder is refused all the same.
             chmod(kFolder, 01703);
         },
         "/run/kdx: other users may write in it", EPERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, runInChild([&] {
                      ASSERT_TRUE(ownRunAndTmp());
                      c.prepare();
                      // The folder's name is given without judging the folder. It is the same in
                      // the refused cases, and the checks happen when the takeover is locked.
                      EXPECT_EQ("/run/kdx/", OSMutexTakeoverFolder());
                      EXPECT_EQ("/run/kdx/TSLKDX_MUTEX.takeover", OSMutexTakeoverFile(kShellLock));
                      std::string refusal;
                      const int takeover = LockOSMutexTakeover(kShellLock, refusal);
                      EXPECT_EQ(refusal, c.refusal);
                      if (!c.refusal.empty()) {
                          EXPECT_EQ(-1, takeover);
                          EXPECT_EQ(c.error, errno);
                          EXPECT_NE(0, access("/tmp/elsewhere", F_OK)) << "the link was followed";
                          return;
                      }
                      ASSERT_GE(takeover, 0);
                      const struct stat folder = statusOf(kFolder);
                      EXPECT_TRUE(S_ISDIR(folder.st_mode));
                      // The mask 07777 also covers the set-id and sticky bits, so the mode must be
                      // exactly 0700 whether the folder was just made or found.
                      EXPECT_EQ(0700u, folder.st_mode & 07777);
                      EXPECT_EQ(0u, folder.st_uid);
                      const struct stat file = statusOf("/run/kdx/TSLKDX_MUTEX.takeover");
                      EXPECT_TRUE(S_ISREG(file.st_mode));
                      EXPECT_EQ(0600u, file.st_mode & 07777);
                      EXPECT_NE(0, flock(open("/run/kdx/TSLKDX_MUTEX.takeover", O_RDWR), LOCK_EX | LOCK_NB))
                          << "the flock is taken";
                  }));
    }
}

// Another user's folder: below its runtime folder when it has one, else a folder of its own in the
// shared temporary folder, which is refused when someone else made it first.
TEST_F(TakeoverFolderTest, AnotherUsersLiesInItsRuntimeFolderOrInAFolderOfItsOwn) {
    const unsigned kUser = 65534;
    const struct {
        const char* name;
        const char* runtime;
        bool madeByRoot;
        std::string folder;
        std::string refusal;
    } cases[] = {
        {"runtime folder", "/tmp/runtime", false, "/tmp/runtime/kdx/", ""},
        {"no runtime folder", nullptr, false, "/tmp/kdx-65534/", ""},
        {"a relative runtime folder", "runtime", false, "/tmp/kdx-65534/", ""},
        {"made first by root", nullptr, true, "/tmp/kdx-65534/",
         "/tmp/kdx-65534: owned by user 0, not by this user (65534)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, runInChild([&] {
                      ASSERT_TRUE(ownRunAndTmp());
                      mkdir("/tmp/runtime", 0700);
                      chown("/tmp/runtime", kUser, kUser);
                      if (c.madeByRoot) mkdir("/tmp/kdx-65534", 0700);
                      if (c.runtime)
                          setenv("XDG_RUNTIME_DIR", c.runtime, 1);
                      else
                          unsetenv("XDG_RUNTIME_DIR");
                      // Only the effective id changes, after the steps that need root. The real id
                      // stays 0, so the name "kdx-65534" shows that the effective user counts, and
                      // the process can return to root at the end.
                      ASSERT_EQ(0, seteuid(kUser));
                      EXPECT_EQ(c.folder, OSMutexTakeoverFolder());
                      std::string refusal;
                      const int takeover = LockOSMutexTakeover(kShellLock, refusal);
                      EXPECT_EQ(refusal, c.refusal);
                      if (c.refusal.empty()) {
                          EXPECT_GE(takeover, 0);
                          // The trailing slash is cut off, "/tmp/kdx-65534/" becoming
                          // "/tmp/kdx-65534", because lstat follows a link whose path ends in a
                          // slash.
                          const struct stat folder = statusOf(c.folder.substr(0, c.folder.size() - 1));
                          EXPECT_EQ(kUser, folder.st_uid);
                          EXPECT_EQ(0700u, folder.st_mode & 07777);
                      }
                      ASSERT_EQ(0, seteuid(0));
                  }));
    }
}

}  // namespace
