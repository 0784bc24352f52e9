// ACCESS CONTROL IN of a simulated external storage system: its access list, host modes and host
// attributes, each behind the storage system's management key.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"

#include <cstdint>
#include <vector>

namespace Sim {

// The 16-byte CDB as the storage system's controller received it.
ControlOutcome storageSystemAccessControlIn(Database& db, int64_t storageSystem, const uint8_t* cdb,
                                            std::vector<uint8_t>& reply);

}  // namespace Sim
