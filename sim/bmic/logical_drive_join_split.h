// Joining and splitting mirrors (0x5E): a striped logical drive joined with the striped one at
// the same place on another array of as many drives becomes a mirror over both arrays' drives
// and the other one goes; a mirror split keeps the named drive of each pair and hands the
// other drives, with a copy of the data, to a new striped logical drive.
#pragma once

#include "sim/bmic/bmic_command.h"
#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <vector>

namespace Sim {

ControlOutcome joinOrSplitLogicalDrive(Database& db, const ControllerRow& controller, const BmicCommand& command,
                                       std::vector<uint8_t>& reply);

}  // namespace Sim
