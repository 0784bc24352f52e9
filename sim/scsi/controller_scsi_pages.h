// Vendor SCSI answers of a simulated controller: its physical LUN list and its serial output buffer.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <vector>

namespace Sim {

// Extended-format physical LUN list: header, then one 24-byte entry per drive and per enclosure processor.
ControlOutcome physicalLunList(Database& db, const ControllerRow& controller, std::vector<uint8_t>& reply);

// Serial output buffer: a 1,024-byte header of big-endian words, then the firmware's log text.
ControlOutcome serialOutputBuffer(Database& db, const ControllerRow& controller, std::vector<uint8_t>& reply);

}  // namespace Sim
