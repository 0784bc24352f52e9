// Answers SCSI commands sent to simulated devices.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/base/object_handles.h"
#include "sim/scsi/scsi_call.h"
#include "sim/state/sim_database.h"

#include <vector>

namespace Sim {

ControlOutcome answerScsi(Database& db, const ObjectRef& target, const ScsiCall& call, std::vector<uint8_t>& reply);

}  // namespace Sim
