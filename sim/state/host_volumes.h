// The host's view of the simulated logical drives. A volume that its
// controller deleted stays listed, as the host last saw it, until the host
// rescans the bus; the host may also drop its device for a volume.
#pragma once

#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Sim {

// What the host knows of one volume it lists.
struct HostVolume {
    int64_t number = 0;
    std::string accessName;
    bool inUse = false;      // in use by the host, unless its device was dropped
    bool configured = true;  // false once the controller deleted it
};

// Called when the controller deletes a logical drive of `owner`.
void keepVolumeUntilRescan(Database& db, const LogicalDriveRow& drive, int64_t owner);

// The host view of the volume behind a logical-drive handle's row.
std::optional<HostVolume> hostVolume(Database& db, int64_t row);

// The host drops its device for the volume; false for an unknown row.
bool dropHostDevice(Database& db, int64_t row);

// A bus rescan on a controller (or on a host bus adapter, for the controllers
// behind it): deleted volumes disappear, dropped devices come back.
void rescanHostVolumes(Database& db, int64_t controllerRow);
void rescanHostVolumesBehind(Database& db, int64_t hostBusAdapterRow);

// The logical drives the host lists under a controller row, in order: ?1 is the controller row;
// the one column is the row.
const char* hostVolumeEnumerationQuery();

}  // namespace Sim
