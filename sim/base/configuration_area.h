// The block length of the simulated drives and the configuration area that a controller keeps in
// the last blocks of each of its drives: what the topology loader, a drive's identity, the
// placement of logical drives and the drive's block reads agree on.
#pragma once

#include <cstdint>

namespace Sim {

constexpr uint32_t kConfigurationAreaBlocks = 16;
constexpr uint32_t kSimulatedBlockLength = 512;

constexpr uint64_t configurationAreaStart(uint64_t driveBlocks) {
    return driveBlocks > kConfigurationAreaBlocks ? driveBlocks - kConfigurationAreaBlocks : 0;
}

}  // namespace Sim
