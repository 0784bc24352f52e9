// Loading the configuration a controller owns: its physical drives, arrays and logical drives,
// enclosures with their processors, and tape drives.
#pragma once

#include "sim/state/sim_database.h"
#include "sim/topology/topology_values.h"

#include <cstdint>

namespace Sim {

// `holder` is the controller's description, or the storage system's for the controller that
// owns a storage system's configuration.
void loadConfiguration(Database& db, int64_t controller, const TopologyValue& holder);

}  // namespace Sim
