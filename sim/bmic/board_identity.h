// How a simulated controller names its board: the PCI subsystem id the topology gives, read as
// the controller's registers hold it (subsystem vendor in the low half), and the signature its
// configuration carries.
#pragma once

#include "sim/state/state_rows.h"

#include <cstdint>

namespace Sim {

constexpr uint32_t kConfigurationSignature = 0x4B445853;

inline uint32_t reportedBoardId(const ControllerRow& c) { return (c.modelCode << 16) | (c.modelCode >> 16); }

}  // namespace Sim
