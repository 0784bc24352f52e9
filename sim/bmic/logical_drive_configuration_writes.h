// Configuration writes (0x51) that assign drives: a new logical drive, or new settings (spares,
// boot flag) of an existing one. A write the controller refuses changes nothing.
#pragma once

#include "sim/bmic/bmic_command.h"
#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <vector>

namespace Sim {

ControlOutcome configureLogicalDrive(Database& db, const ControllerRow& controller, const BmicCommand& command);

// A row id no logical drive ever had: the blocks, host view and handles of a deleted drive
// never pass to a new one.
int64_t unusedLogicalDriveRow(Database& db);

}  // namespace Sim
