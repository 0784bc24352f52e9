// SCSI answers of the simulated enclosure processors. A processor is reached by its bus address
// through its controller, or, behind a storage system, by its pass-through target inside the
// enclosure pass-through CDB.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/scsi/scsi_call.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Sim {

// The processor's target ID on its bus.
constexpr uint8_t kEnclosureProcessorTarget = 0x0F;

// (bus number + 1) in the high nibble, the processor's target ID in the low one.
uint8_t enclosurePassThroughTarget(uint8_t bus);

// The enclosure with a processor at the address (the form the physical LUN report gives), or
// at the pass-through target, among those of the controller's configuration.
std::optional<int64_t> enclosureAtBusAddress(Database& db, const ControllerRow& controller,
                                             const std::array<uint8_t, 8>& busAddress);
std::optional<int64_t> enclosureAtPassThroughTarget(Database& db, const ControllerRow& controller, uint8_t target);

// The CDB the enclosure processor itself receives.
ControlOutcome answerEnclosureCommand(Database& db, int64_t enclosureId, const ScsiCall& call,
                                      std::vector<uint8_t>& reply);

}  // namespace Sim
