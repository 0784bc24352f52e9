// Turns a topology description (JSON) into a fresh simulated state.
#pragma once

#include "sim/sim_database.h"
#include "sim/topology_values.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Sim {

// Replaces the whole state (hardware, request log, faults) in one write
// transaction: on any error nothing changes.
void loadTopology(Database& db, const nlohmann::json& topology);
void loadTopologyFile(Database& db, const std::string& path);

// Loads the topology only into a database that holds no state yet; the check
// and the load are one transaction, so concurrent first users load it once.
void seedTopologyFile(Database& db, const std::string& path);

}  // namespace Sim
