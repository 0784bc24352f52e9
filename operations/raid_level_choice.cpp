/*
 * Looks up the drives a RAID level needs and proposes a level for a number of drives; neither
 * function keeps state.
 */
#include "operations/raid_level_choice.h"

#include "schema/raid_levels.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;

}  // namespace

unsigned char minimumDriveCountForRaidLevel(const Common::string& raidLevel) {
    const Schema::RaidLevel* level = Schema::raidLevelNamed(raidLevel);
    // A level that exists but is not configurable gets 1, just like an unknown name.
    return level != nullptr && level->configurable ? level->minimumDrives : 1;
}

Common::string maxRaidLevelForDataDriveCount(unsigned char driveCount, bool raid56Allowed,
                                             unsigned char raid1EAllowed) {
    if (driveCount == 1) return LD::ATTR_VALUE_RAID_0;
    if (driveCount == 2) return LD::ATTR_VALUE_RAID_1;
    if (raid56Allowed) return driveCount == 3 ? LD::ATTR_VALUE_RAID_5 : LD::ATTR_VALUE_RAID_6;
    // Without parity, 4 drives give RAID 10, and 3 give RAID 1E or RAID 1 depending on
    // `raid1EAllowed`.
    if (driveCount >= 4) return LD::ATTR_VALUE_RAID_10;
    return raid1EAllowed != 0 ? LD::ATTR_VALUE_RAID_1E : LD::ATTR_VALUE_RAID_1;
}

}  // namespace Operations
