// Answers BMIC commands sent to a simulated controller.
#pragma once

#include "sim/control_outcome.h"
#include "sim/sim_database.h"
#include "sim/state_rows.h"

#include <cstdint>
#include <vector>

namespace Sim {

struct BmicCommand {
    uint8_t opcode = 0;
    uint32_t detail = 0;
    uint16_t unit = 0;
    uint32_t direction = 0;
    uint32_t extra = 0;
    // The caller's bytes of a write (direction to the device); empty otherwise.
    std::vector<uint8_t> dataOut;
};

// Fills reply with the bytes the controller transfers (the caller copies as
// many as the request's buffer holds).
ControlOutcome answerBmic(Database& db, const ControllerRow& controller, const BmicCommand& command,
                          std::vector<uint8_t>& reply);

}  // namespace Sim
