// Erasing drives and logical drives (0xE4): one request word per drive in the erase-state record.
// A started erase is queued, then runs over the following status reads of its drive, its
// percentage rising, until it completes; a logical drive asked to be deleted afterwards is then
// deleted. A stop request aborts an erase that has not completed; the same request on an erase
// that has ended gives the drive back to use.
#pragma once

#include "sim/bmic/bmic_command.h"
#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <vector>

namespace Sim {

ControlOutcome eraseDrives(Database& db, const ControllerRow& controller, const BmicCommand& command,
                           std::vector<uint8_t>& reply);

// One status read of a drive: its erase, when one runs, moves on. A logical drive deleted at the
// end of its erase is gone on return (false).
void advancePhysicalDriveErase(Database& db, PhysicalDriveRow& drive);
bool advanceLogicalDriveErase(Database& db, const ControllerRow& controller, LogicalDriveRow& drive);

// Where a controller keeps erase words: beyond the fixed forms of physical, respectively logical drives.
inline bool keepsPhysicalEraseWords(const ControllerRow& c) { return c.extendedPhysical(); }
inline bool keepsLogicalEraseWords(const ControllerRow& c) { return c.extendedLogical(); }

}  // namespace Sim
