// Blocks a simulated physical drive answers to READ(10): zero, but for the configuration area in
// its last blocks, where its controller keeps its copy of the array the drive belongs to.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/scsi/scsi_call.h"
#include "sim/state/sim_database.h"

#include <cstdint>
#include <vector>

namespace Sim {

ControlOutcome answerPhysicalDriveRead10(Database& db, int64_t driveRow, const ScsiCall& call,
                                         std::vector<uint8_t>& reply);

}  // namespace Sim
