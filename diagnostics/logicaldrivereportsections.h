// The blocks of a logical drive's diagnostic report: its configuration, which names the drives
// that belong to it, its status and its mirror pairs, which report per-drive entries only for
// those drives.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "commands/structures/layout_limits.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnostictree.h"

#include <cstdint>
#include <set>

namespace LogicalDriveReport {

using DiagnosticTree::NodePtr;

// The data and spare drives of the logical drive, by legacy index (up to 32) and by device
// number (up to 128); both empty until the configuration is read.
struct DriveSets {
    uint32_t small = 0;
    std::set<unsigned short> big;
    bool holdsSmall(unsigned int index) const { return index < 8 * sizeof small && ((small >> index) & 1u) != 0; }
    bool holdsBig(unsigned int number) const {
        return number < LayoutLimits::FIXED_PHYSICAL_DRIVES && big.count(static_cast<unsigned short>(number));
    }
};

// What every block reads: the drive's command interface, its number, the drive as a tree device
// (for the legacy drive numbering) and the report's root.
struct Visit {
    BMICDevice& device;
    unsigned short number;
    ControllerFeatures::DevicePtr drive;
    NodePtr root;
};

// The configuration record, interpreted; fills the drive sets when it is read.
void appendConfiguration(const Visit& visit, DriveSets& drives);
// The status record: unit status, per-drive counters and maps in all three layouts, rebuilding
// drives. `driveOffset` is taken from rebuilding-drive bytes before they name a drive.
void appendStatus(const Visit& visit, const DriveSets& drives, unsigned short driveOffset);
// Which drive each drive of a mirrored logical drive is paired with.
void appendMirrorPairs(const Visit& visit, const DriveSets& drives);

}  // namespace LogicalDriveReport
