// One BMIC request as the library received it: the record the BMIC dispatcher hands to each
// answer, kept apart so that the answers need not include the dispatcher, and the device a drive
// command addresses in it.
#pragma once

#include "sim/state/state_rows.h"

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

// The device number a drive command addresses: the low byte in the top byte of the detail word
// (the low byte of the word for an identify sent to a storage system's controller, which takes
// that word byte-reversed), the high byte in the upper byte of the unit. Parallel controllers
// number their devices from 128; a smaller index addresses nothing.
std::optional<int64_t> addressedDevice(const ControllerRow& controller, const BmicCommand& command,
                                       bool reversedOnRemote = false);

}  // namespace Sim
