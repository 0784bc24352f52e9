// Answers the commands that read and change a logical drive's data and
// configuration: block reads and writes, configuration writes.
#pragma once

#include "sim/bmic/bmic_command.h"
#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Sim {

// std::nullopt when the command is not one of them.
std::optional<ControlOutcome> answerLogicalDriveData(Database& db, const ControllerRow& controller,
                                                     const BmicCommand& command, std::vector<uint8_t>& reply);

// A logical drive is deleted from the end of its array: no other one may lie behind it.
bool lastOnItsArray(Database& db, const LogicalDriveRow& drive);
// The controller forgets the drive; an array left without logical drives ceases to exist.
void deleteLogicalDrive(Database& db, const ControllerRow& controller, const LogicalDriveRow& drive);

}  // namespace Sim
