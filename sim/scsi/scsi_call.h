// One SCSI request as the library received it: the record the SCSI dispatcher hands to each
// answer, kept apart so that the answers need not include the dispatcher.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Sim {

struct ScsiCall {
    uint32_t code = 0;       // plain SCSI or pass-through control code
    uint32_t direction = 0;  // as the caller gave it
    const uint8_t* cdb = nullptr;
    uint8_t cdbLength = 0;
    std::vector<uint8_t> dataOut;         // the caller's bytes of a write; empty otherwise
    std::array<uint8_t, 8> busAddress{};  // pass-through only: the addressed device behind the target
};

}  // namespace Sim
