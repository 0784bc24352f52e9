/*
 * Answers questions about RAID levels from one constant table, either by the level's name or by
 * the fields of a logical drive's record. The name-based questions go through raidLevelNamed and
 * treat an unknown name as a plain negative, or as a single part for stripes. Lookup by record
 * walks the rows in order and takes the first match, so the order of rows sharing a mode is part
 * of the logic.
 */
#include "schema/raid_levels.h"

#include "schema/storagemodnames.h"

namespace Schema {

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;
constexpr DriveLayout kStriped = DriveLayout::Striped;
constexpr DriveLayout kMirrored = DriveLayout::Mirrored;
constexpr DriveLayout kGrouped = DriveLayout::ParityGroups;
constexpr ReadWhen kAlways = ReadWhen::Always;

// RAID 61 shares RAID 51's mode, so a record of that mode reads as RAID 51.
constexpr RaidLevel kRaidLevels[] = {
    // level, mode, read when, layout, parity drives, minimum, maximum, configurable, shrink minimum
    {LD::ATTR_VALUE_RAID_0, 0, kAlways, kStriped, 0, 1, 0, true, 1},
    {LD::ATTR_VALUE_RAID_1, 2, ReadWhen::OneDriveForFaultTolerance, kMirrored, 0, 2, 2, true, 2},
    {LD::ATTR_VALUE_RAID_10, 2, kAlways, kMirrored, 0, 4, 0, true, 2},
    {LD::ATTR_VALUE_RAID_1E, kNoFaultToleranceMode, kAlways, DriveLayout::Unmeasured, 0, 3, 0, true, 0},
    {LD::ATTR_VALUE_RAID_4, 1, kAlways, kStriped, 1, 3, 0, false, 0},
    {LD::ATTR_VALUE_RAID_5, 3, ReadWhen::BlockInterleave, kStriped, 1, 3, 0, true, 3},
    {LD::ATTR_VALUE_RAID_50, 3, kAlways, kGrouped, 1, 6, 0, true, 3},
    {LD::ATTR_VALUE_RAID_51, 4, kAlways, kMirrored, 1, 6, 0, true, 0},
    {LD::ATTR_VALUE_RAID_6, 5, ReadWhen::BlockInterleave, kStriped, 2, 4, 0, true, 4},
    {LD::ATTR_VALUE_RAID_60, 5, kAlways, kGrouped, 2, 8, 0, true, 4},
    {LD::ATTR_VALUE_RAID_61, 4, kAlways, kMirrored, 2, 8, 0, true, 0},
};

constexpr unsigned char kBlockInterleave = 2;

// Checks only the row's extra condition; the caller has matched the mode already. With mode 2, one
// drive for fault tolerance reads as RAID 1, and any other count falls through to RAID 10.
bool readsAs(const RaidLevel& level, unsigned char distribution, unsigned short drivesForFaultTolerance) {
    switch (level.readWhen) {
        case ReadWhen::OneDriveForFaultTolerance:
            return drivesForFaultTolerance == 1;
        case ReadWhen::BlockInterleave:
            return distribution == kBlockInterleave;
        case ReadWhen::Always:
            break;
    }
    return true;
}

}  // namespace

// The result points into the static table, so it stays valid for the whole run and is not to be
// freed.
const RaidLevel* raidLevelNamed(const Common::string& name) {
    for (const RaidLevel& level : kRaidLevels)
        if (name == level.name) return &level;
    return nullptr;
}

const RaidLevel* raidLevelOfRecord(unsigned char mode, unsigned char distribution,
                                   unsigned short drivesForFaultTolerance) {
    // A conditional row has to stand before the unconditional row of its mode: mode 3 with
    // distribution 2 gives RAID 5, otherwise RAID 50. RAID 1E is never returned, as its mode of -1
    // equals no unsigned char.
    for (const RaidLevel& level : kRaidLevels)
        if (level.faultToleranceMode == mode && readsAs(level, distribution, drivesForFaultTolerance)) return &level;
    return nullptr;
}

bool faultToleranceModeOf(const Common::string& name, unsigned short& mode) {
    const RaidLevel* level = raidLevelNamed(name);
    // RAID 1E has a row but no mode; without the second test its -1 would be cast to 65535.
    if (level == nullptr || level->faultToleranceMode == kNoFaultToleranceMode) return false;
    mode = static_cast<unsigned short>(level->faultToleranceMode);
    return true;
}

bool hasParityGroups(const Common::string& name) {
    const RaidLevel* level = raidLevelNamed(name);
    return level != nullptr && level->layout == DriveLayout::ParityGroups;
}

bool isPlainMirror(const Common::string& name) {
    const RaidLevel* level = raidLevelNamed(name);
    // The parity test keeps out RAID 51 and 61, which are laid out as mirrors too.
    return level != nullptr && level->layout == DriveLayout::Mirrored && level->parityDrives == 0;
}

bool isWithoutParity(const Common::string& name) {
    const RaidLevel* level = raidLevelNamed(name);
    // False also for an unknown name, so a false result does not prove that there is parity.
    return level != nullptr && level->parityDrives == 0;
}

unsigned int fullStripeParts(const Common::string& name, unsigned int groups) {
    const RaidLevel* level = raidLevelNamed(name);
    if (level == nullptr) return 1;
    if (level->layout == DriveLayout::ParityGroups) return groups;
    // RAID 10 and RAID 51 give 2 whatever the group count, RAID 5 gives 1, and RAID 50 with three
    // groups has already returned 3.
    return level->layout == DriveLayout::Mirrored ? 2 : 1;
}

}  // namespace Schema
