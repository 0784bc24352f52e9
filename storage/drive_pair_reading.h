// What mirror-group and parity-group discovery both read: the controller's drive-pair table of
// a logical drive, and the data drives of its array.
#pragma once

#include "commands/drivemap.h"
#include "commands/structures/layout_limits.h"
#include "commands/structures/logical_drive_structures.h"
#include "common/ctlcopyptr.h"
#include "schema/logicaldrive.h"

namespace DiscoverySupport {

struct DrivePairReading {
    Common::copy_ptr<_MIRROR_DRIVE_PAIR_INFO> pairs;
    PhysicalDriveMap dataDrives{LayoutLimits::FIXED_PHYSICAL_DRIVES};
    // Drive numbers the table has an entry for; drives past it are not grouped.
    unsigned int entries = 0;
};

// Reads the table when `atLevel` accepts the logical drive's RAID level, its controller reports
// split-mirror support and the read succeeds; false otherwise (nothing to group).
bool readDrivePairs(Schema::LogicalDrive& logicalDrive, bool (*atLevel)(const Common::string& level),
                    DrivePairReading& reading);

}  // namespace DiscoverySupport
