// MODE SENSE(10) and MODE SELECT(6) of the simulated devices. Pages a MODE SELECT changed are
// kept in the state, so every later MODE SENSE and every process sees them.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/base/object_handles.h"
#include "sim/scsi/scsi_call.h"
#include "sim/state/sim_database.h"

#include <cstdint>
#include <vector>

namespace Sim {

ControlOutcome answerModeSense10(Database& db, const ObjectRef& target, const ScsiCall& call,
                                 std::vector<uint8_t>& reply);
ControlOutcome answerModeSelect6(Database& db, const ObjectRef& target, const ScsiCall& call);

// Whether a tape drive's boot-recovery page has the mode switched on.
bool tapeBootRecoveryOn(Database& db, int64_t tapeRow);

}  // namespace Sim
