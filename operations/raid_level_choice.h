// Choosing a RAID level for a number of drives, and the drives a level needs at least.
#pragma once

#include "common/ctlstring.h"

namespace Operations {

// The fewest drives an array of the level needs; 1 for a text that names no level unassigned
// drives are configured at.
unsigned char minimumDriveCountForRaidLevel(const Common::string& raidLevel);

// The level proposed for `driveCount` drives: the most fault-tolerant parity level the drives
// allow, or a mirror when parity levels are not allowed.
Common::string maxRaidLevelForDataDriveCount(unsigned char driveCount, bool raid56Allowed, unsigned char raid1EAllowed);

}  // namespace Operations
