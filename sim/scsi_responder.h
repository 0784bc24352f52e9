// Answers SCSI commands sent to simulated devices.
#pragma once

#include "sim/control_outcome.h"
#include "sim/object_handles.h"
#include "sim/sim_database.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Sim {

// One SCSI request as the library received it.
struct ScsiCall {
    uint32_t code = 0;       // plain SCSI or pass-through control code
    uint32_t direction = 0;  // as the caller gave it
    const uint8_t* cdb = nullptr;
    uint8_t cdbLength = 0;
    std::vector<uint8_t> dataOut;         // the caller's bytes of a write; empty otherwise
    std::array<uint8_t, 8> busAddress{};  // pass-through only: the addressed device behind the target
};

ControlOutcome answerScsi(Database& db, const ObjectRef& target, const ScsiCall& call, std::vector<uint8_t>& reply);

}  // namespace Sim
