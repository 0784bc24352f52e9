// The state file itself: who may read a new one, what a failed opening leaves behind, and that
// only a new file or a state of the simulated controllers is ever taken for one.
#include "tests/sim/sim_fixture.h"

#include "sim/state/sim_database.h"
#include "sim/topology/topology_loader.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

class SimStateFile : public SimFixture {
protected:
    static unsigned modeOf(const std::string& path) {
        struct stat status = {};
        return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 01000000;
    }
    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs the statements on the database the path names, as another program would.
    static void sqlite(const std::string& path, const std::string& statements) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // What kdxsim printed on its output and error streams and its exit status, run under `env`
    // with the settings given (KDXSIM_DB left out unless they name it).
    struct KdxsimRun {
        std::string output, errors;
        int status;
    };
    KdxsimRun runKdxsim(const std::string& settings, const std::string& arguments) {
        const std::string output = m_dir + "/output.txt", errors = m_dir + "/errors.txt";
        const int status = std::system(("env -u KDXSIM_DB " + settings + " " + KDXSIM_CLI + " " + arguments + " >'" +
                                        output + "' 2>'" + errors + "'")
                                           .c_str());
        return {bytesOf(output), bytesOf(errors), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }
    std::pair<std::string, int> kdxsimWith(const std::string& settings, const std::string& arguments) {
        const KdxsimRun run = runKdxsim(settings, arguments);
        return {run.errors, run.status};
    }
    std::pair<std::string, int> kdxsim(const std::string& database, const std::string& arguments) {
        return kdxsimWith("KDXSIM_DB='" + database + "'", arguments);
    }
    std::pair<std::string, int> kdxsimOutput(const std::string& database, const std::string& arguments) {
        const KdxsimRun run = runKdxsim("KDXSIM_DB='" + database + "'", arguments);
        return {run.output, run.status};
    }
    static bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    static int64_t controllerRows(const std::string& path) {
        Sim::Database db(path);
        Sim::Statement rows(db, "SELECT count(*) FROM controllers");
        return rows.step() ? rows.integer(0) : -1;
    }
};

// Each of these once lost every table to a fresh state, without a word.
TEST_F(SimStateFile, AnotherProgramsDatabaseIsRefusedNamingItAndLeftAsItWas) {
    const std::string topology = std::string(KDXSIM_TOPOLOGY_DIR) + "/default.json";
    const char* const others[] = {
        "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes(text) VALUES('keep me');",
        // A table of the same name as one of the state's is no state.
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT); INSERT INTO meta VALUES('owner', 'another program');",
        // Another program's mark on a database that holds nothing yet.
        "PRAGMA application_id = 1234567;",
        "PRAGMA journal_mode = WAL; CREATE TABLE log(line TEXT); INSERT INTO log VALUES('kept');",
    };
    int index = 0;
    for (const char* statements : others) {
        const std::string path = m_dir + "/other" + std::to_string(index++) + ".db";
        sqlite(path, statements);
        const std::string before = bytesOf(path);
        const std::string refusal = path + ": not a state of the simulated controllers; it is left as it was";
        try {
            Sim::Database db(path);
            ADD_FAILURE() << statements;
        } catch (const Sim::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), refusal);
        }
        EXPECT_EQ(kdxsim(path, "load " + topology), std::make_pair("kdxsim: " + refusal + "\n", 1)) << statements;
        setenv("KDXSIM_DB", path.c_str(), 1);
        setenv("KDXSIM_TOPOLOGY", topology.c_str(), 1);
        EXPECT_NE(m_lib.init(), 0u) << statements;
        EXPECT_EQ(bytesOf(path), before) << statements;
    }
}

TEST_F(SimStateFile, AMissingOrEmptyFileIsANewStateAndAStateOfAnEarlierBuildIsStillOne) {
    const std::string topology = std::string(KDXSIM_TOPOLOGY_DIR) + "/default.json";
    const std::string missing = m_dir + "/missing.db", empty = m_dir + "/empty.db", earlier = m_dir + "/earlier.db";
    std::ofstream(empty).flush();
    for (const std::string& path : {missing, empty, earlier})
        EXPECT_EQ(kdxsim(path, "load " + topology), std::make_pair(std::string(), 0)) << path;
    // States were made without the mark before it existed; their own tables tell them.
    sqlite(earlier, "PRAGMA application_id = 0;");
    EXPECT_EQ(controllerRows(earlier), 1);
    EXPECT_EQ(kdxsim(earlier, "log"), std::make_pair(std::string(), 0));
    // A state keeps its mark whatever becomes of its tables.
    sqlite(empty, "DROP TABLE faults;");
    EXPECT_EQ(controllerRows(empty), 1);
}

// Without KDXSIM_DB, kdxsim works on the state file the run command gives kdxcli, so that
// "kdxsim load <topology>" starts that state again.
TEST_F(SimStateFile, WithoutANamedFileKdxsimWorksOnTheRunCommandsStateFile) {
    const std::string topology = std::string(KDXSIM_TOPOLOGY_DIR) + "/default.json";
    const std::string home = m_dir + "/home", stateHome = m_dir + "/xdg";
    EXPECT_EQ(kdxsimWith("-u XDG_STATE_HOME HOME='" + home + "'", "load " + topology),
              std::make_pair(std::string(), 0));
    EXPECT_EQ(modeOf(home + "/.local/state/kdx/kdxsim.db"), 0600u);
    EXPECT_EQ(controllerRows(home + "/.local/state/kdx/kdxsim.db"), 1);
    EXPECT_EQ(kdxsimWith("HOME='" + home + "' XDG_STATE_HOME='" + stateHome + "'", "load " + topology),
              std::make_pair(std::string(), 0));
    EXPECT_EQ(controllerRows(stateHome + "/kdx/kdxsim.db"), 1);
    // A command it does not know makes no state file.
    const std::string untouched = m_dir + "/untouched";
    EXPECT_EQ(kdxsimWith("-u XDG_STATE_HOME HOME='" + untouched + "'", "lod " + topology).second, 2);
    EXPECT_EQ(modeOf(untouched), 01000000u) << "nothing made under " << untouched;
}

// A topology that cannot be read once left an empty state file behind, which a later run took
// for a state.
TEST_F(SimStateFile, ATopologyThatCannotBeReadMakesNoStateFile) {
    const std::string missing = m_dir + "/missing.json", state = m_dir + "/new.db";
    EXPECT_EQ(kdxsim(state, "load " + missing), std::make_pair("kdxsim: " + missing + ": no such file\n", 1));
    EXPECT_FALSE(exists(state));

    setenv("KDXSIM_DB", state.c_str(), 1);
    setenv("KDXSIM_TOPOLOGY", missing.c_str(), 1);
    EXPECT_NE(m_lib.init(), 0u);
    EXPECT_FALSE(exists(state));
    // The topology named rightly is loaded into the state made for it.
    setenv("KDXSIM_TOPOLOGY", (std::string(KDXSIM_TOPOLOGY_DIR) + "/default.json").c_str(), 1);
    ASSERT_EQ(m_lib.init(), 0u);
    EXPECT_EQ(controllerRows(state), 1);
}

// A topology that is valid JSON but no topology once left an empty state file behind too, through
// kdxsim and through a first run alike.
TEST_F(SimStateFile, ATopologyThatIsNoTopologyMakesNoStateFile) {
    const struct {
        const char* text;
        std::string reason;
    } cases[] = {
        {"{}", "the topology describes no controller"},
        {"[]", "the topology is an array, not an object that lists controllers"},
        {R"({"controllers": [{"slott": 1}]})", "controllers[0]: a controller in the host needs its \"model_code\""},
        {R"({"controllers": [{"slott": 1, "model_code": 5}]})", "controllers[0].slott: no such key"},
        {R"({"controllers": [{"slot": -3, "model_code": 5}]})",
         "controllers[0].slot is -3, not a whole number from 0 to 255"},
    };
    const std::string topology = m_dir + "/not-a-topology.json", state = m_dir + "/new.db";
    setenv("KDXSIM_DB", state.c_str(), 1);
    setenv("KDXSIM_TOPOLOGY", topology.c_str(), 1);
    for (const auto& c : cases) {
        std::ofstream(topology, std::ios::trunc) << c.text;
        EXPECT_EQ(kdxsim(state, "load " + topology), std::make_pair("kdxsim: " + topology + ": " + c.reason + "\n", 1));
        EXPECT_FALSE(exists(state)) << c.text;
        EXPECT_NE(m_lib.init(), 0u) << c.text;
        EXPECT_FALSE(exists(state)) << c.text;
    }
}

// Asked of a state file not made yet, the log once made one and answered "no such table".
TEST_F(SimStateFile, TheLogOfAStateNotMadeYetSaysItHoldsNoRequestsAndMakesNothing) {
    const std::string missing = m_dir + "/missing.db", empty = m_dir + "/empty.db";
    std::ofstream(empty).flush();
    for (const std::string& path : {missing, empty})
        EXPECT_EQ(kdxsim(path, "log"), std::make_pair("kdxsim: " + path + " holds no requests yet\n", 0)) << path;
    EXPECT_FALSE(exists(missing));
    EXPECT_EQ(bytesOf(empty), "");
    const std::string home = m_dir + "/home";
    EXPECT_EQ(kdxsimWith("-u XDG_STATE_HOME HOME='" + home + "'", "log").second, 0);
    EXPECT_FALSE(exists(home)) << "nothing made under " << home;
}

// The run command says a named topology is not loaded only when the state came from another.
TEST_F(SimStateFile, TheOriginOfAStateIsNamedOnlyWhenItIsNotTheTopologyNamed) {
    const std::string topologies = KDXSIM_TOPOLOGY_DIR;
    const std::string defaultTopology = topologies + "/default.json", variety = topologies + "/variety.json";
    const std::string state = m_dir + "/origin.db";
    EXPECT_EQ(kdxsimOutput(state, "origin " + defaultTopology), std::make_pair(std::string(), 0));
    EXPECT_FALSE(exists(state));

    ASSERT_EQ(kdxsim(state, "load " + defaultTopology).second, 0);
    const std::string sameFile = topologies + "/../topologies/./default.json";
    ASSERT_EQ(symlink(defaultTopology.c_str(), (m_dir + "/linked.json").c_str()), 0);
    for (const std::string& named : {defaultTopology, sameFile, m_dir + "/linked.json"})
        EXPECT_EQ(kdxsimOutput(state, "origin " + named), std::make_pair(std::string(), 0)) << named;
    const std::string loadedFrom = kdxsimOutput(state, "origin " + variety).first;
    EXPECT_EQ(loadedFrom.substr(loadedFrom.find_last_of('/') + 1), "default.json\n");
    EXPECT_EQ(kdxsimOutput(state, "origin " + loadedFrom.substr(0, loadedFrom.size() - 1)).first, "");

    // Seeded by the library, the state knows its topology file as well.
    const std::string seeded = m_dir + "/seeded.db";
    setenv("KDXSIM_DB", seeded.c_str(), 1);
    setenv("KDXSIM_TOPOLOGY", variety.c_str(), 1);
    ASSERT_EQ(m_lib.init(), 0u);
    EXPECT_EQ(kdxsimOutput(seeded, "origin " + variety), std::make_pair(std::string(), 0));
    EXPECT_NE(kdxsimOutput(seeded, "origin " + defaultTopology).first, "");
}

// A state loaded from a topology given as text knows no file, only the topology's name.
TEST_F(SimStateFile, AStateOfNoKnownFileIsNamedByItsTopology) {
    const std::string state = m_dir + "/text.db";
    {
        Sim::Database db(state);
        Sim::loadTopology(db, nlohmann::json::parse(R"({"name": "handmade", "controllers": [{"model_code": 5}]})"));
    }
    EXPECT_EQ(kdxsimOutput(state, "origin " + std::string(KDXSIM_TOPOLOGY_DIR) + "/default.json"),
              std::make_pair(std::string("the topology \"handmade\"\n"), 0));
}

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
