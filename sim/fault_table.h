// Injected failures: the next N requests of an opcode get a prepared answer.
#pragma once

#include "sim/control_outcome.h"
#include "sim/sim_database.h"

#include <optional>
#include <string>

namespace Sim {

struct FaultSpec {
    std::string kind;  // "bmic" or "scsi" (the CDB's operation code)
    uint8_t opcode = 0;
    int64_t count = 1;
    IMSTATUS libraryStatus = 0;
    uint8_t scsiStatus = 0;
    uint16_t commandStatus = 0;
    uint8_t senseKey = 0, asc = 0, ascq = 0;
};

// Both run inside the caller's write transaction.
void addFault(Database& db, const FaultSpec& fault);
// Takes one use of the oldest matching fault, if any.
std::optional<ControlOutcome> consumeFault(Database& db, const std::string& kind, uint8_t opcode);

}  // namespace Sim
