// What joining and splitting mirrors share: the state an array must be in, and one logical
// drive's configuration record sensed, edited and sent back with the join/split command.
#pragma once

#include <functional>

#include "commands/ports/bmicdevice.h"
#include "core/filterreturn.h"
#include "core/operationreturn.h"
#include "operations/logical_drive_record.h"
#include "operations/transformation_support.h"

namespace Operations {
namespace JoinSplitSupport {

using TransformationSupport::CapabilityPtr;
using TransformationSupport::DevicePtr;

// The logical drives at or below the array, in ascending order of their data offset.
Core::DeviceList logicalDrivesByOffset(const DevicePtr& array);

// Sound controllers, one of them able to split mirrors, and the array in good order.
Core::FilterReturn mirrorPreconditions(const DevicePtr& array);

// Each logical drive below the array, until one is refused: it must be in good order and at a
// level `atLevel` accepts; a drive that is neither reports `levelReason`.
Core::FilterReturn logicalDrivesAt(const DevicePtr& array, bool (*atLevel)(const Common::string& level),
                                   const char* levelReason);

// A class of one device out of a closed set, as both operations offer their choices.
CapabilityPtr deviceChoice();

// Senses the configuration record of the logical drive, lets `edit` change it and sends it back
// with the join/split command, all through the array into `result`. An edit that cannot write
// a drive map where the record keeps it fails the return with nothing sent. False once the
// return has failed.
bool sendJoinSplit(BMICDevice& array, unsigned short logicalDrive,
                   const std::function<bool(LogicalDriveRecord::Record&)>& edit, Core::OperationReturn& result);

}  // namespace JoinSplitSupport
}  // namespace Operations
