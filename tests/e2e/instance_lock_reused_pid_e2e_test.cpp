// The single-instance lock left held by an ended process whose number the system has given again
// to the run that now wants the lock: the hold is stale, not the run's own nor a live holder's.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/config_write_fixture.h"

namespace {

using kdxtest::ldListing;

class ReusedProcessNumber : public kdxtest::ConfigWriteTest {};

TEST_F(ReusedProcessNumber, AHoldLeftUnderTheRunsOwnNumberIsReleasedAndTheWriteSucceeds) {
    answer({"ctrl", "slot=4", "show"}, "");
    const key_t key = ftok((m_directory + "/TSLKDX_MUTEX").c_str(), 0);
    const int set = semget(key, 1, 0);
    ASSERT_GE(set, 0);
    ASSERT_EQ(semctl(set, 0, GETVAL), 0);

    // The hold is taken just before the program starts in the same process, so the kernel names
    // the run's own number as the last to change the lock, as after an ended holder of that number.
    const kdxtest::CliRun write =
        kdxtest::runCliPrepared(m_setup, {"ctrl", "slot=4", "ld", "10", "delete", "forced"}, [set] {
            sembuf hold = {0, 1, 0};
            if (semop(set, &hold, 1) != 0) _exit(122);
        });
    const int run = semctl(set, 0, GETPID);
    EXPECT_EQ(write.err, "kdxcli: the instance lock TSLKDX_MUTEX was left held by process " + std::to_string(run) +
                             ", which no longer exists; it has been released.\n");
    EXPECT_EQ(write.out, "");
    EXPECT_EQ(write.status, 0);
    EXPECT_EQ(semctl(set, 0, GETVAL), 0) << "given back at the end of the run";
    EXPECT_EQ(logicalDrives(), ldListing({{"A", {"1 (97.3 GB, RAID 1, OK)"}}, {"B", {"6 (194.5 GB, RAID 5, OK)"}}}));
}

}  // namespace
