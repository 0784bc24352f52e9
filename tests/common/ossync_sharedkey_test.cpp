// Names whose lock files are missing all share the one set of key -1, which
// the product's other tools use as well. Each test takes that set in a private
// IPC namespace of its own, where no other set can be and which ends with the
// test, so none has a reason to skip but one CI cannot have: a run without the
// right to make the namespace.

#include "common/ossync.h"
#include "common/synchronizationmutex.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/sem.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/common/forkedprocess.h"
#include "tests/common/lockdirectory.h"

using Common::Synchronization::Mutex;
using kdxtest::LockDirectory;
using kdxtest::Partner;
using kdxtest::runInChild;
using kdxtest::semaphoreValue;
using kdxtest::setExists;

namespace {

const key_t kSharedKey = -1;

class SharedKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (unshare(CLONE_NEWIPC) != 0) {
            const int refusal = errno;
            if (geteuid() != 0) GTEST_SKIP() << "only root may make a private IPC namespace: " << strerror(refusal);
            FAIL() << "no private IPC namespace: " << strerror(refusal);
        }
        ASSERT_FALSE(setExists(kSharedKey)) << "a new IPC namespace already holds a set of key -1";
    }

    LockDirectory m_dir;
};

TEST_F(SharedKeyTest, NamesWithoutLockFilesExcludeOneAnother) {
    EXPECT_EQ(0, runInChild([&] {
                  m_dir.use();
                  EXPECT_EQ(-1, ipcNameToUnixKey("FIRST_LOCK"));
                  EXPECT_EQ(-1, ipcNameToUnixKey("SECOND_LOCK"));
                  Mutex first("FIRST_LOCK");
                  Mutex second("SECOND_LOCK");
                  EXPECT_TRUE(first.capture());
                  EXPECT_EQ(1, semaphoreValue(kSharedKey));
                  EXPECT_FALSE(second.capture());
                  EXPECT_TRUE(first.release());
                  EXPECT_TRUE(second.capture());
              }));
    EXPECT_EQ(0, semaphoreValue(kSharedKey));
}

// The directory is a prefix, neither examined nor made: a folder that does not exist, or one given
// without its final "/", names no lock file, and its names take the shared set like any other.
TEST_F(SharedKeyTest, AMissingFolderOrOneWithoutItsSlashGivesTheSharedSet) {
    m_dir.createFile("OWN_LOCK");
    for (const std::string& directory : {m_dir.path() + "missing/", m_dir.path().substr(0, m_dir.path().size() - 1)}) {
        SCOPED_TRACE(directory);
        EXPECT_EQ(0, runInChild([&] {
                      setenv("KDXXE_LOCK_FILES_DIR", directory.c_str(), 1);
                      EXPECT_EQ(-1, ipcNameToUnixKey("TSLKDX_MUTEX"));
                      EXPECT_EQ(-1, ipcNameToUnixKey("OWN_LOCK"));
                      Mutex shell("TSLKDX_MUTEX");
                      EXPECT_TRUE(shell.capture());
                      EXPECT_EQ(1, semaphoreValue(kSharedKey));
                      EXPECT_FALSE(Mutex("OWN_LOCK").capture());
                  }));
        EXPECT_EQ(0, semaphoreValue(kSharedKey)) << "the hold went back with the object";
    }
}

TEST_F(SharedKeyTest, ShellLockWithoutDirectoryExcludesASecondProcess) {
    Partner holder([&](Partner& self) {
        unsetenv("KDXXE_LOCK_FILES_DIR");
        Mutex lock("TSLKDX_MUTEX");
        EXPECT_TRUE(lock.capture());
        self.signalReady();
        self.awaitGo();
    });
    ASSERT_EQ('r', holder.awaitReady());
    EXPECT_EQ(1, semaphoreValue(kSharedKey));
    EXPECT_EQ(0, runInChild([&] {
                  unsetenv("KDXXE_LOCK_FILES_DIR");
                  Mutex lock("TSLKDX_MUTEX");
                  EXPECT_FALSE(lock.capture());
              }));
    EXPECT_EQ(0, holder.finish());
    EXPECT_EQ(0, semaphoreValue(kSharedKey));
}

}  // namespace
