// The process's connection to the simulated state, chosen by the environment:
// KDXSIM_DB names the database file; KDXSIM_TOPOLOGY names a topology that is
// loaded when that database holds no state yet (without KDXSIM_DB the state
// lives in memory for the life of the process).
#pragma once

#include "sim/sim_database.h"

namespace Sim {

constexpr const char* kDatabaseVariable = "KDXSIM_DB";
constexpr const char* kTopologyVariable = "KDXSIM_TOPOLOGY";

// The connection for the current process and settings, opened on first use and
// again after a fork or a change of KDXSIM_DB. Throws on failure.
Database& currentDatabase();

}  // namespace Sim
