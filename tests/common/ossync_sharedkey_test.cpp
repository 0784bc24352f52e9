// Names whose lock files are missing all share the one set of key -1, which
// the product's other tools use as well. These tests take that set for
// themselves: they are serialised, across test runs too, and skip when the
// set already belongs to someone else.

#include "common/ossync.h"
#include "common/synchronizationmutex.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sem.h>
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

const key_t kSharedKey = -1;

class SharedKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_serial = open("/tmp/kdx-ipc-key-minus-one.lock", O_CREAT | O_RDWR, 0666);
        ASSERT_GE(m_serial, 0);
        ASSERT_TRUE(kdxtest::eventually([&] { return flock(m_serial, LOCK_EX | LOCK_NB) == 0; }));
        if (setExists(kSharedKey)) {
            m_foreign = true;
            GTEST_SKIP() << "a set of key -1 exists already; it is not this test's to use";
        }
    }
    void TearDown() override {
        if (!m_foreign) LockDirectory::removeSet(kSharedKey);
        if (m_serial >= 0) close(m_serial);
    }

    LockDirectory m_dir;
    int m_serial = -1;
    bool m_foreign = false;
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
