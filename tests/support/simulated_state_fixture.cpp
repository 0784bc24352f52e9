/*
 * Gives a test a temporary directory for its state database and passes the database and topology
 * paths on through environment variables. A useTopology call has to come first, because execute,
 * simulatorTool and the log reader work on the database path it sets. Raising an event needs no
 * database: it acts on the library already loaded in this process.
 */
#include "tests/support/simulated_state_fixture.h"

#include <dlfcn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

void SimulatedStateFixture::TearDown() {
    // A directory that was not made is skipped, so a test without a topology removes nothing.
    for (const std::string& directory : {m_directory, m_topologyDirectory})
        if (!directory.empty()) std::system(("rm -rf '" + directory + "'").c_str());
}

void SimulatedStateFixture::useTopologyFile(const std::string& path) {
    char pattern[] = "/tmp/kdx-io-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_directory = pattern;
    m_database = m_directory + "/state.db";
    setenv("KDXSIM_DB", m_database.c_str(), 1);
    setenv("KDXSIM_TOPOLOGY", path.c_str(), 1);
    // The product's threads call the library while the test reads the log over a connection of its own.
    setenv("KDXSIM_LOG_EACH_REQUEST", "1", 1);
}

void SimulatedStateFixture::useTopologyText(const std::string& json) {
    char pattern[] = "/tmp/kdx-io-topology-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string path = std::string(pattern) + "/topology.json";
    // The temporary stream closes at the end of this statement, so the whole text is written
    // before the path is used.
    std::ofstream(path) << json;
    useTopologyFile(path);
    m_topologyDirectory = pattern;
}

std::string SimulatedStateFixture::shippedTopology(const char* name) {
    return std::string(KDX_SIM_TOPOLOGIES) + "/" + name;
}

void SimulatedStateFixture::execute(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_database.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

int SimulatedStateFixture::simulatorTool(const std::string& arguments) {
    const auto run = [](const std::string& words) {
        const int status = std::system((std::string(KDX_SIM_TOOL) + " " + words).c_str());
        // A tool that exits with 3 gives 3; one ended by a signal has no exit status and gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The tool seeds no state of its own: a state not yet made is made from the topology first.
    if (access(m_database.c_str(), F_OK) != 0) {
        const int loaded = run("load '" + std::string(getenv("KDXSIM_TOPOLOGY")) + "'");
        if (loaded != 0) return loaded;
    }
    return run(arguments);
}

bool SimulatedStateFixture::raiseLibraryEvent(uint32_t eventClass) {
    // RTLD_NOLOAD finds the library only if it is already loaded. The handle still counts as a
    // reference, which dlclose gives back.
    void* library = dlopen("libtslimgr.so", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return false;
    void* raise = dlsym(library, "KdxSimRaiseEvent");
    if (raise != nullptr) reinterpret_cast<void (*)(uint32_t)>(raise)(eventClass);
    dlclose(library);
    return raise != nullptr;
}
