// Changes of a logical drive's layout (0x54): the controller accepts the new layout at once and
// then carries it out over the following status reads, one logical drive of an array at a time,
// the others queued behind it. Until it is done the original configuration (0x55) is the one
// the change replaced.
#pragma once

#include "sim/bmic/bmic_command.h"
#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <vector>

namespace Sim {

ControlOutcome changeLogicalDriveConfiguration(Database& db, const ControllerRow& controller,
                                               const BmicCommand& command, std::vector<uint8_t>& reply);

// One status read of `drive`: a change in progress moves on (and may end), and `drive` shows
// where it stands: expanding or queued, with the blocks left.
void advanceTransformation(Database& db, const ControllerRow& controller, LogicalDriveRow& drive);

}  // namespace Sim
