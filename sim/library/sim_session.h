// The process's connection to the simulated state, chosen by the environment:
// KDXSIM_DB names the database file; KDXSIM_TOPOLOGY names a topology that is
// loaded when that database holds no state yet (without KDXSIM_DB the state
// lives in memory for the life of the process).
#pragma once

#include "sim/state/request_log_batch.h"
#include "sim/state/sim_database.h"

namespace Sim {

constexpr const char* kDatabaseVariable = "KDXSIM_DB";
constexpr const char* kTopologyVariable = "KDXSIM_TOPOLOGY";
// Set (to anything), each request's log row is written in its own transaction, as a reader of the
// log in the same process, on another thread, needs; else the rows of reads are kept back.
constexpr const char* kLogEachRequestVariable = "KDXSIM_LOG_EACH_REQUEST";

// The connection for the current process and settings, opened on first use and
// again after a fork or a change of KDXSIM_DB. Throws on failure.
Database& currentDatabase();
// The request log of that connection's requests (see RequestLogBatch).
RequestLogBatch& currentRequestLog();

// Writes the request log's rows that this process's connection keeps back; also run when the
// process exits, after which each row is written with its request.
void flushRequestLog();

}  // namespace Sim
