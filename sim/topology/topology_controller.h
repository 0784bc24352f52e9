// Loading one controller of a topology: its row, its cache module, its parameter record and,
// on a SAS controller, its ports.
#pragma once

#include "sim/state/sim_database.h"
#include "sim/topology/topology_values.h"

#include "commands/structures/controller_parameter_structures.h"

#include <cstdint>
#include <string>

namespace Sim {

// Where a controller stands: in the host, or at a position inside a storage system.
struct ControllerPlacement {
    int64_t storageSystem = 0;
    int64_t configOwner = 0;  // 0: the controller owns its configuration
    int64_t position = 0;
    std::string productId, chassisSerial, boxName;
};

// The fields a controller reports its serial numbers, product and hardware name in; a storage
// system gives its controllers their chassis serial number, product and hardware name.
constexpr size_t kSerialNumberLength = sizeof(_SUBSYSTEM_PARAMETERS::sControllerSerialNumber);
constexpr size_t kChassisSerialLength = sizeof(_SUBSYSTEM_PARAMETERS::sChassisSerialNumber);
constexpr size_t kProductIdLength = sizeof(_SUBSYSTEM_PARAMETERS::sProductID);
constexpr size_t kHardwareNameLength = sizeof(_CONTROLLER_PARAMETERS::sHardwareName);

// Inserts the controller and what belongs to it; returns its row.
int64_t loadController(Database& db, const TopologyValue& controller, const ControllerPlacement& placement);

// The ports a SAS controller reports: those the topology names, else the distinct ports of the
// drives and enclosures of its configuration (loaded before this call).
void loadControllerPorts(Database& db, int64_t controller, const TopologyValue& description);

}  // namespace Sim
