// How a RAID level is expressed in a controller's logical-drive configuration.
#pragma once

#include <cstdint>
#include <string>

namespace Sim {

struct RaidLayout {
  uint16_t faultTolerance = 0;  // wFaultToleranceMode
  uint8_t distribution = 2;     // bDataDistributionMode
  uint8_t parityGroups = 0;     // bNumberOfParityGroups
  uint16_t consumedDrives = 0;  // wDrivesConsumedForFaultTolerance
};

// Throws std::invalid_argument when the level is unknown or the drive count
// does not suit it.
RaidLayout raidLayoutFor(const std::string& level, unsigned dataDrives, unsigned parityGroups);

// Drives that carry data, by the controller's own rule.
unsigned dataDriveCount(const RaidLayout& layout, unsigned assignedDrives);

}  // namespace Sim
