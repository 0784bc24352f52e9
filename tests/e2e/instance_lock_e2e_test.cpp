// The single-instance lock of the real program across runs: a hold that a killed run left behind
// is told from a live one, reported, released and taken by the next run, and the lock itself
// stays the same semaphore.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include <string>

#include "tests/e2e/config_write_fixture.h"

namespace {

using kdxtest::ldListing;
using kdxtest::seededListing;

class InstanceLock : public kdxtest::ConfigWriteTest {
protected:
    void SetUp() override {
        ConfigWriteTest::SetUp();
        answer({"ctrl", "slot=4", "show"}, "");
        m_key = ftok((m_directory + "/TSLKDX_MUTEX").c_str(), 0);
    }
    int lockSet() const { return semget(m_key, 1, 0); }
    int lockValue() const { return semctl(lockSet(), 0, GETVAL); }
    unsigned lockPermissions() const {
        semid_ds status = {};
        semctl(lockSet(), 0, IPC_STAT, &status);
        return status.sem_perm.mode & 0777;
    }

    key_t m_key = -1;
};

const std::string kAlreadyRunning =
    "\n" + kdxtest::error(
               "Another instance of KDX is already running (possibly a service). Please \n       terminate the "
               "KDX application before running the KDX CLI. Press ENTER to\n       exit.");

TEST_F(InstanceLock, AWriteAfterARunKilledMidCommandReleasesTheStaleHoldAndSucceeds) {
    int killedPid = -1;
    {
        kdxtest::OpenConsole killed(m_setup, {"ctrl", "slot=4", "delete"});
        killedPid = killed.pid();
        ASSERT_TRUE(killed.waitFor("Continue? (y/n) "));
        EXPECT_EQ(killed.interrupt(SIGKILL), 128 + SIGKILL);
    }
    const int set = lockSet();
    ASSERT_GE(set, 0);
    EXPECT_EQ(lockValue(), 1) << "the killed run could not give the lock back";

    const kdxtest::CliRun write = answer({"ctrl", "slot=4", "ld", "10", "delete", "forced"}, "");
    EXPECT_EQ(write.err, "kdxcli: the instance lock TSLKDX_MUTEX was left held by process " +
                             std::to_string(killedPid) + ", which no longer exists; it has been released.\n");
    EXPECT_EQ(write.out, "");
    EXPECT_EQ(write.status, 0);

    const kdxtest::CliRun listing = answer({"ctrl", "slot=4", "ld", "all", "show"}, "");
    EXPECT_EQ(listing.out, ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}}, {"B", {"6 (194.5 GB, RAID 5, OK)"}}}));
    EXPECT_EQ(listing.err, "") << "only a stale hold is reported";
    EXPECT_EQ(lockSet(), set) << "the same semaphore, neither removed nor made again";
    EXPECT_EQ(lockValue(), 0);
    EXPECT_EQ(lockPermissions(), 0u);
}

TEST_F(InstanceLock, ALiveHolderMidCommandStillRefusesAWrite) {
    {
        kdxtest::OpenConsole holder(m_setup, {"ctrl", "slot=4", "delete"});
        ASSERT_TRUE(holder.waitFor("Continue? (y/n) "));
        const kdxtest::CliRun refused = answer({"ctrl", "slot=4", "ld", "10", "delete", "forced"}, "\n");
        EXPECT_EQ(refused.out, kAlreadyRunning);
        EXPECT_EQ(refused.err, "");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(lockValue(), 1);
    }
    EXPECT_EQ(logicalDrives(), seededListing()) << "neither the refused write nor the unanswered delete ran";
    EXPECT_EQ(lockValue(), 0);
}

}  // namespace
