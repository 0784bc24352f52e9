// The configured logical drives of a controller, read the way array and physical-drive discovery
// both walk them.
#pragma once

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/logicaldrivecommand.h"
#include "storage/discovery_support.h"

namespace DiscoverySupport {

struct LogicalDriveReading {
    unsigned short number;
    ConfigBuffer config;
    StatusBuffer status;
    // The configuration before a transformation started, read only while one runs.
    bool transforming;
    ConfigBuffer original;
};

// Walks logical drives 0, 1, ... and hands `visit` each one that has drives assigned, until as
// many as the controller reports configured were seen, past its last logical unit, or at the
// first command that fails, whose status is then left in `result`. A number without drives is a
// gap, not a configured drive.
template <class Visit>
void walkConfiguredLogicalDrives(BMICDevice& bmic, const _IDENTIFY_CONTROLLER& identify, Core::OperationReturn& result,
                                 Visit visit) {
    constexpr unsigned char kTransforming = 0x02;
    const unsigned int configured = configuredLogicalDrives(identify);
    unsigned int found = 0;
    for (unsigned int j = 0; result && j < bmic.maxLogicalUnits() && found < configured; ++j) {
        const unsigned short number = static_cast<unsigned short>(j);
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> config(number, 0, 0);
        SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> status(number, 0, 0);
        if (!DeviceCommandReturn::executeCommand(config, bmic, result) || !result) break;
        if (!DeviceCommandReturn::executeCommand(status, bmic, result) || !result) break;
        const unsigned short assigned = config.result()->wAssignedDrives;
        if (assigned == 0) continue;
        LogicalDriveReading reading{number, config.result(), status.result(), false, ConfigBuffer()};
        const unsigned char flags = config.result()->bConfigurationFlags;
        if ((flags & kTransforming) != 0) {
            SenseLogicalDriveCommand<SenseOriginalLogicalDriveConfigurationTrait> original(number, 0, 0);
            if (!DeviceCommandReturn::executeCommand(original, bmic, result) || !result) break;
            reading.transforming = true;
            reading.original = original.result();
        }
        ++found;
        visit(reading);
    }
}

}  // namespace DiscoverySupport
