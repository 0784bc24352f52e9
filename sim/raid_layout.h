// How a RAID level is expressed in a controller's logical-drive configuration.
#pragma once

#include <cstdint>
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

}  // namespace Sim
