// How a RAID level is expressed in a controller's logical-drive configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Sim {

struct RaidLayout {
    uint16_t faultTolerance = 0;  // wFaultToleranceMode
    uint8_t distribution = 2;     // bDataDistributionMode
    uint8_t parityGroups = 0;     // bNumberOfParityGroups
    uint16_t consumedDrives = 0;  // wDrivesConsumedForFaultTolerance: the rest carry data
};

// Throws std::invalid_argument when the level is unknown or the drive count
// does not suit it.
RaidLayout raidLayoutFor(const std::string& level, unsigned dataDrives, unsigned parityGroups);

// The drives' worth of capacity a layout written to the controller keeps over `drives` drives,
// by its fault-tolerance mode, distribution and parity groups; std::nullopt when the controller
// cannot lay that level over that many drives.
std::optional<unsigned> capacityDrivesFor(uint16_t faultTolerance, uint8_t distribution, uint8_t parityGroups,
                                          unsigned drives);

// Blocks each drive gives a logical drive of `blocks` in stripes of `stripe` blocks over
// `capacityDrives`: whole rows of stripes, one more stripe when the last row is partial, and the
// part of a stripe left over when the rows come out even. Both divisors must be non-zero.
uint64_t stripeFit(uint64_t blocks, uint64_t stripe, uint64_t capacityDrives);

}  // namespace Sim
