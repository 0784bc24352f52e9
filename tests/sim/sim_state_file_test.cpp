// The state file itself: who may read a new one, and what a failed opening leaves behind.
#include "tests/sim/sim_fixture.h"

#include "sim/sim_database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>

namespace {

class SimStateFile : public SimFixture {
protected:
    static unsigned modeOf(const std::string& path) {
        struct stat status = {};
        return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 01000000;
    }
};

// The state holds access keys and logged key bytes.
TEST_F(SimStateFile, ANewStateFileAndItsJournalAreTheOwnersAloneWhateverTheUmask) {
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        const std::string path = m_dir + "/state" + std::to_string(mask) + ".db";
        const mode_t previous = umask(mask);
        {
            Sim::Database db(path);
            Sim::Transaction transaction(db, Sim::Transaction::Kind::Write);
            db.createSchema();
            transaction.commit();
            EXPECT_EQ(modeOf(path + "-wal"), 0600u) << "umask " << mask;
        }
        umask(previous);
        EXPECT_EQ(modeOf(path), 0600u) << "umask " << mask;
    }
}

TEST_F(SimStateFile, AnExistingStateFileKeepsItsMode) {
    const std::string path = m_dir + "/shared.db";
    std::ofstream(path).flush();
    chmod(path.c_str(), 0640);
    { Sim::Database db(path); }
    EXPECT_EQ(modeOf(path), 0640u);
}

TEST_F(SimStateFile, AConstructorThatFailsAfterTheOpenClosesItsConnection) {
    const std::string path = m_dir + "/noise.db";
    std::mt19937 bytes(7);
    {
        std::ofstream noise(path, std::ios::binary);
        for (int i = 0; i < 8192; ++i) noise.put(static_cast<char>(bytes()));
    }
    const sqlite3_int64 before = sqlite3_memory_used();
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            Sim::Database db(path);
            ADD_FAILURE() << "a file of random bytes is no state";
        } catch (const Sim::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), path + ": file is not a database");
        }
    }
    EXPECT_EQ(sqlite3_memory_used(), before) << "every connection opened was freed";
}

// Another user may read the state but not write it: the opening succeeds read-only and its
// settings then fail.
TEST_F(SimStateFile, AReadOnlyStateClosesTheConnectionOfAFailedOpening) {
    chmod(m_dir.c_str(), 0755);
    const std::string path = m_dir + "/readonly.db";
    {
        Sim::Database db(path);
        Sim::Transaction transaction(db, Sim::Transaction::Kind::Write);
        db.createSchema();
        transaction.commit();
    }
    chmod(path.c_str(), 0644);
    const pid_t child = fork();
    if (child == 0) {
        if (setresuid(65534, 65534, 65534) != 0) _exit(2);
        const sqlite3_int64 before = sqlite3_memory_used();
        try {
            Sim::Database db(path);
            _exit(3);
        } catch (const Sim::DatabaseError&) {
        }
        _exit(sqlite3_memory_used() == before ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the connection stayed; 3: the opening did not fail";
}

}  // namespace
