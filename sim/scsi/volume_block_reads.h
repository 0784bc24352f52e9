// READ(10) of a simulated logical drive through SCSI: the same blocks its controller's block
// commands read and write, never-written blocks as zeros.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/scsi/scsi_call.h"
#include "sim/state/sim_database.h"

#include <cstdint>
#include <vector>

namespace Sim {

ControlOutcome answerLogicalDriveRead10(Database& db, int64_t volumeRow, const ScsiCall& call,
                                        std::vector<uint8_t>& reply);

}  // namespace Sim
