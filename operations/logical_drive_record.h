// The logical-drive configuration record as the configuration operations write it.
#pragma once

#include "commands/structures/logical_drive_structures.h"
#include "common/ctlcopyptr.h"

namespace Operations {
namespace LogicalDriveRecord {

typedef Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> Record;

}  // namespace LogicalDriveRecord
}  // namespace Operations
