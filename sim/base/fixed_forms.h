// The drives a controller's structures hold in their fixed forms. A controller with more keeps its
// drive maps and per-drive values past the structure, where the structure's offset fields say.
// The stand-in keeps its own figures, apart from the program's, so each side checks the other.
#pragma once

#include <cstdint>

namespace Sim {

constexpr uint16_t kFixedLogicalDrives = 32;
constexpr uint16_t kFixedPhysicalDrives = 128;

// The oldest form of a physical map or drive index, beside the 128-drive one, holds 32 drives.
constexpr uint16_t kOldestFormDrives = 32;

// Parallel controllers number their devices past the 128 places of their buses in drive commands.
constexpr uint32_t deviceIndexBias(bool sas) { return sas ? 0 : 128; }

}  // namespace Sim
