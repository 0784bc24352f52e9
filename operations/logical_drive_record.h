// The logical-drive configuration record as the configuration operations write it: the record
// and its data-drive and spare-drive map fields in every controller layout.
#pragma once

#include "commands/drivemapfieldtemplates.h"
#include "commands/structures/logical_drive_structures.h"
#include "common/ctlcopyptr.h"

namespace Operations {
namespace LogicalDriveRecord {

typedef Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> Record;
typedef PhysicalDriveDriveMapTemplate3<Record, 46, 4, 98, 16, 250, 2> DataDriveField;
typedef PhysicalDriveDriveMapTemplate3<Record, 52, 4, 114, 16, 252, 2> SpareDriveField;

}  // namespace LogicalDriveRecord
}  // namespace Operations
