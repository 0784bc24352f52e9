// Access-control answers of a simulated external storage system: its access list, host modes and host attributes.
#pragma once

#include "sim/control_outcome.h"
#include "sim/sim_database.h"

#include <cstdint>
#include <vector>

namespace Sim {

// ACCESS CONTROL IN of a storage system's controller, by service action.
ControlOutcome storageSystemAccessControlIn(Database& db, int64_t storageSystem, uint8_t serviceAction,
                                            std::vector<uint8_t>& reply);

}  // namespace Sim
