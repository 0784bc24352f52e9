// ACCESS CONTROL OUT of a simulated external storage system: writing and switching off its access
// list, and writing its host attributes. Every accepted write raises the generation number and
// moves the storage system to the new key the write carries.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/scsi/scsi_call.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

namespace Sim {

ControlOutcome storageSystemAccessControlOut(Database& db, const ControllerRow& controller, const ScsiCall& call);

}  // namespace Sim
