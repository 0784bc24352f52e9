#include "operations/raid_level_choice.h"

#include "schema/storagemodnames.h"

namespace Operations {

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;

struct Minimum {
    const char* level;
    unsigned char drives;
};

const Minimum kMinimums[] = {
    {LD::ATTR_VALUE_RAID_0, 1},  {LD::ATTR_VALUE_RAID_1, 2},  {LD::ATTR_VALUE_RAID_10, 4}, {LD::ATTR_VALUE_RAID_1E, 3},
    {LD::ATTR_VALUE_RAID_5, 3},  {LD::ATTR_VALUE_RAID_50, 6}, {LD::ATTR_VALUE_RAID_51, 6}, {LD::ATTR_VALUE_RAID_6, 4},
    {LD::ATTR_VALUE_RAID_60, 8}, {LD::ATTR_VALUE_RAID_61, 8},
};

}  // namespace

unsigned char minimumDriveCountForRaidLevel(const Common::string& raidLevel) {
    for (const Minimum& minimum : kMinimums)
        if (raidLevel == minimum.level) return minimum.drives;
    return 1;
}

Common::string maxRaidLevelForDataDriveCount(unsigned char driveCount, bool raid56Allowed,
                                             unsigned char raid1EAllowed) {
    if (driveCount == 1) return LD::ATTR_VALUE_RAID_0;
    if (driveCount == 2) return LD::ATTR_VALUE_RAID_1;
    if (raid56Allowed) return driveCount == 3 ? LD::ATTR_VALUE_RAID_5 : LD::ATTR_VALUE_RAID_6;
    if (driveCount >= 4) return LD::ATTR_VALUE_RAID_10;
    return raid1EAllowed != 0 ? LD::ATTR_VALUE_RAID_1E : LD::ATTR_VALUE_RAID_1;
}

}  // namespace Operations
