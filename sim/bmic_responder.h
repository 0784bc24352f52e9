// Answers BMIC commands sent to a simulated controller.
#pragma once

#include "sim/control_outcome.h"
#include "sim/sim_database.h"
#include "sim/state_rows.h"

#include <cstdint>
#include <optional>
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

// The device number a drive command addresses: the low byte in the top byte of the detail word
// (the low byte of the word for an identify sent to a storage system's controller, which takes
// that word byte-reversed), the high byte in the upper byte of the unit. Parallel controllers
// number their devices from 128; a smaller index addresses nothing.
std::optional<int64_t> addressedDevice(const ControllerRow& controller, const BmicCommand& command,
                                       bool reversedOnRemote = false);

// One answer per opcode; each sees only commands of its own opcode and direction.
using BmicHandler = ControlOutcome (*)(Database& db, const ControllerRow& controller, const BmicCommand& command,
                                       std::vector<uint8_t>& reply);

}  // namespace Sim
