// The pieces that the create, add and remove commands share when they turn a drives= or spares=
// list into drive devices of one array: the expanded list's elements, whether the drives it picks
// from are known whole, where the array's drives are looked for, and drive sizes as those commands
// compare them.
#pragma once

#include <string>
#include <vector>

#include "cli/model/cmfacade.h"

// One element of an expanded drive list: its address parts (port, box and bay; box and bay; or
// bus and id). An element a range produced carries the skippable tag on its last part.
struct CDriveElement {
    // The element as the expanded list holds it.
    std::string text;
    std::vector<std::string> parts;
    // The element came from a range: a check it fails skips it without a message.
    bool ranged() const;
    // The parts joined with ":", as messages name the drive.
    std::string name() const;
};

// The elements of an expanded list in their order (an empty element has no parts).
std::vector<CDriveElement> driveElements(const std::string& expandedList);

// Whether discovery read every drive of the device's controller, or of the storage system that
// holds it.
bool allDrivesRead(const DevicePtr& device);
// True unless the expanded list picks its drives from those discovery found ("all",
// "allunassigned", or a range) while it could not read every drive of the device's controller or
// storage system: then the error of a failed command is reported, since the drives it could not
// read would be left out unsaid.
bool drivesToPickFromKnown(const DevicePtr& device, const std::string& expandedList, CError::Report report);
// The same, and true unless a drive the list names itself was not read: found with its identify
// failed, or not found while discovery could not read every drive. Then too the error of a failed
// command is reported: why that drive could not be used is not known.
bool listedDrivesKnown(const DevicePtr& device, const std::string& expandedList, CError::Report report);

// The device the drives of the array hang below: its controller, or the storage system that
// holds that controller.
DevicePtr driveSearchRoot(const DevicePtr& array);

// True when the first target is an array or a logical drive; otherwise reported as the wrong kind.
bool isArrayOrLogicalDriveTarget(const std::vector<DevicePtr>& targets);

// The array's spares, in association order, and whether one of them has failed. A spare that
// discovery could not read is not taken for a failed one.
std::vector<DevicePtr> sparesOf(const DevicePtr& array, bool& failedSpare);

// Whether a spare of the array that is to stay (any but those `leaving`) was not read: found
// with its identify failed, or named by the array but not found while discovery could not read
// every drive. A spare write would drop such a spare as if it had failed or were gone.
bool unreadSpareStays(const DevicePtr& array, const std::vector<DevicePtr>& present,
                      const std::vector<DevicePtr>& leaving);

// The drive's size in MB (its blocks / 2048).
double driveMegabytes(const DevicePtr& drive);
// The size of the array's smallest data drive; the largest double when it has none.
double smallestDataDrive(const DevicePtr& array);

// The physical drives below the root that are unassigned, in the order the search returns them.
std::vector<DevicePtr> unassignedDrives(const DevicePtr& root);

// Sets one unique-id argument per drive, in order, on the emptied operation.
void setDriveArguments(const OperationPtr& operation, const std::vector<DevicePtr>& drives);
