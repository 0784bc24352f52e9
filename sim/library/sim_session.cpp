#include "sim/library/sim_session.h"

#include "sim/topology/topology_loader.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace Sim {

namespace {

constexpr const char* kPrivateDatabase = ":memory:";

struct Session {
    pid_t pid = 0;
    std::string path;
    std::unique_ptr<Database> db;
    // Rides on db's transactions, so it goes before db does.
    std::unique_ptr<RequestLogBatch> log;
};

Session& session() {
    static Session* instance = new Session;  // never destroyed: callers may run during exit
    return *instance;
}

// At exit the rows kept back are written; calls made later in the exit write their rows at once.
// A child that inherited its parent's connection leaves the parent's rows alone.
void flushAtExit() {
    Session& s = session();
    if (!s.log || s.pid != getpid()) return;
    s.log->writeEachRow();
    try {
        s.log->flush();
    } catch (const DatabaseError&) {
        // The state can no longer be written: the last reads go unlogged, as in a killed run.
    }
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

Database& currentDatabase() {
    Session& s = session();
    std::string path = environment(kDatabaseVariable);
    if (path.empty()) path = kPrivateDatabase;
    if (s.db && s.pid == getpid() && s.path == path) return *s.db;
    if (s.pid != getpid()) {
        // A connection inherited across fork must not be touched, not even closed, nor the rows
        // the parent keeps back for it.
        (void)s.log.release();
        (void)s.db.release();
    }
    s.log.reset();
    s.db.reset();
    std::string topology = environment(kTopologyVariable);
    // A state file is made only for a topology that can be read.
    std::optional<TopologyFile> seed;
    if (!topology.empty() && (path == kPrivateDatabase || !fileHoldsBytes(path))) seed = readTopologyFile(topology);
    auto db = std::make_unique<Database>(path);
    if (seed) {
        seedTopologyFile(*db, *seed);
    } else if (!topology.empty()) {
        seedTopologyFile(*db, topology);
    } else {
        Transaction transaction(*db, Transaction::Kind::Write);
        db->createSchema();
        transaction.commit();
    }
    auto log = std::make_unique<RequestLogBatch>(*db);
    if (!environment(kLogEachRequestVariable).empty()) log->writeEachRow();
    static const bool sFlushedAtExit = std::atexit(flushAtExit) == 0;
    (void)sFlushedAtExit;
    s.db = std::move(db);
    s.log = std::move(log);
    s.pid = getpid();
    s.path = path;
    return *s.db;
}

RequestLogBatch& currentRequestLog() {
    currentDatabase();
    return *session().log;
}

void flushRequestLog() {
    Session& s = session();
    if (s.log && s.pid == getpid()) s.log->flush();
}

}  // namespace Sim
