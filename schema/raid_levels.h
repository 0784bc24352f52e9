// One row per RAID level: its fault-tolerance mode in the controller's records, how its drives
// divide into data and redundancy, and the drive counts that configuring and shrinking allow.
#pragma once

#include <cstdint>

#include "common/ctlstring.h"

namespace Schema {

// How a level's n drives give data drives, with p the parity drives of the level (or of a group).
enum class DriveLayout : std::uint8_t {
    Striped,       // n - p
    Mirrored,      // an even count: n / 2 - p
    ParityGroups,  // g groups of at least p + 2 drives: n - p * g
    Unmeasured,    // no count of its own
};

// Which record of a fault-tolerance mode shared by several levels reads as this level; the first
// row of the mode that matches is the level.
enum class ReadWhen : std::uint8_t {
    Always,
    OneDriveForFaultTolerance,  // a mirror of one pair
    BlockInterleave,            // the distribution of a level without parity groups (2)
};

constexpr int kNoFaultToleranceMode = -1;

struct RaidLevel {
    const char* name;  // the storage module's RAID value
    int faultToleranceMode;
    ReadWhen readWhen;
    DriveLayout layout;
    unsigned char parityDrives;
    unsigned char minimumDrives;
    unsigned char maximumDrives;  // 0: no limit
    bool configurable;            // a level unassigned drives are configured at
    unsigned char shrinkMinimum;  // data drives a shrink keeps (each group's); 0: no shrink keeps it
};

// The row of a RAID value; nullptr for a text that names no level.
const RaidLevel* raidLevelNamed(const Common::string& name);

// The level a logical drive's record describes; nullptr for a mode no level has.
const RaidLevel* raidLevelOfRecord(unsigned char mode, unsigned char distribution,
                                   unsigned short drivesForFaultTolerance);

// The fault-tolerance mode a logical drive's record carries at the level; false, with `mode`
// untouched, for a value that names no level with a mode of its own.
bool faultToleranceModeOf(const Common::string& name, unsigned short& mode);

// Whether the value names a level laid out in parity groups.
bool hasParityGroups(const Common::string& name);

// Whether the value names a mirror that keeps no parity (RAID 1 and 1+0).
bool isPlainMirror(const Common::string& name);

// Whether the value names a level that keeps no parity.
bool isWithoutParity(const Common::string& name);

// The parts a level's full stripe divides into where the controller bounds full stripes: each of
// a mirror's two copies, or each parity group; 0 for a grouped level given no groups.
unsigned int fullStripeParts(const Common::string& name, unsigned int groups);

}  // namespace Schema
