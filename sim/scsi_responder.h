// Answers SCSI commands sent to simulated devices.
#pragma once

#include "sim/control_outcome.h"
#include "sim/object_handles.h"
#include "sim/scsi_call.h"
#include "sim/sim_database.h"

#include <vector>

namespace Sim {

ControlOutcome answerScsi(Database& db, const ObjectRef& target, const ScsiCall& call, std::vector<uint8_t>& reply);

}  // namespace Sim
