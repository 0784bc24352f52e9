// Turns a topology description (JSON) into a fresh simulated state.
#pragma once

#include "sim/state/sim_database.h"
#include "sim/topology/topology_values.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Sim {

// A topology as its file holds it.
struct TopologyFile {
    std::string canonical;  // the file's one name, which the state it is loaded into keeps
    std::string named;      // as it was given, for messages
    nlohmann::json topology;
};

// Reads, parses and tries the file before any state is touched; a file that cannot be read (no
// such file, not a regular file, not valid JSON) or is no topology (its load into a private state
// of its own fails) is refused with the reason, naming the file.
TopologyFile readTopologyFile(const std::string& path);

// The name a state keeps of the topology file at `path`: the same for every path to one file.
std::string topologyFileName(const std::string& path);

// Replaces the whole state (hardware, request log, faults) in one write
// transaction: on any error nothing changes.
void loadTopology(Database& db, const nlohmann::json& topology);
void loadTopologyFile(Database& db, const TopologyFile& file);
void loadTopologyFile(Database& db, const std::string& path);

// Loads the topology only into a database that holds no state yet; the check
// and the load are one transaction, so concurrent first users load it once.
void seedTopologyFile(Database& db, const TopologyFile& file);
// As above, reading the file only when the database holds no state yet.
void seedTopologyFile(Database& db, const std::string& path);

}  // namespace Sim
