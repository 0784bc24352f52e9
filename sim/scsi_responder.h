// Answers SCSI commands sent to simulated devices.
#pragma once

#include "sim/control_outcome.h"
#include "sim/object_handles.h"
#include "sim/sim_database.h"

#include <cstdint>
#include <vector>

namespace Sim {

ControlOutcome answerScsi(Database& db, const ObjectRef& target, const uint8_t* cdb, uint8_t cdbLength,
                          std::vector<uint8_t>& reply);

}  // namespace Sim
