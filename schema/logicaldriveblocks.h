// Single 512-byte block reads and writes of a logical drive's data, sent
// through the drive's own BMIC side, which passes them up to its controller.
#pragma once

#include "commands/structures/logical_drive_structures.h"
#include "common/ctlcopyptr.h"

namespace Schema {

class LogicalDrive;

// What the controller is told of the way to the drive: 0 through a storage
// system, 1 through a controller of the host.
unsigned int blockPathIndicator(const LogicalDrive& drive);

// On success `bytes` holds the block.
bool readLogicalDriveBlock(LogicalDrive& drive, const unsigned int& block, Common::copy_ptr<_READ_WRITE_BUFFER>& bytes);
bool writeLogicalDriveBlock(LogicalDrive& drive, const unsigned int& block,
                            const Common::copy_ptr<_READ_WRITE_BUFFER>& bytes);

}  // namespace Schema
