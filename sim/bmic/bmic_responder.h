// Answers BMIC commands sent to a simulated controller.
#pragma once

#include "sim/bmic/bmic_command.h"
#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <vector>

namespace Sim {

// Fills reply with the bytes the controller transfers (the caller copies as
// many as the request's buffer holds).
ControlOutcome answerBmic(Database& db, const ControllerRow& controller, const BmicCommand& command,
                          std::vector<uint8_t>& reply);

// One answer per opcode; each sees only commands of its own opcode and direction.
using BmicHandler = ControlOutcome (*)(Database& db, const ControllerRow& controller, const BmicCommand& command,
                                       std::vector<uint8_t>& reply);

}  // namespace Sim
