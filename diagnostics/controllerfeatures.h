// What the diagnostic operations ask of the controller behind a device: its storage scope, its
// features and models, staged writes, and how it numbers a drive in its commands.
#pragma once

#include "common/ctlsharedptr.h"
#include "core/device.h"

#include <set>

namespace ControllerFeatures {

typedef Common::shared_ptr<Core::Device> DevicePtr;

// The nearest storage system at or above the device, else the nearest array controller at or
// above it; empty when there is neither (or no device).
DevicePtr storageScopeOf(DevicePtr device);
// The first array controller at or below the device, the device itself first; empty when none.
DevicePtr firstControllerAtOrBelow(DevicePtr device);

// The first array controller at or below the device supports the SAS feature set.
bool hasSasFeatures(DevicePtr device);
// The first array controller at or below the device numbers its drives in a small drive map.
bool hasSmallDriveMap(DevicePtr device);
// Per-drive arrays of the controller's state put drive n at element n plus this offset: 0 behind
// a controller with SAS features or a small drive map (looked up from the device's storage
// scope), 128 otherwise. Unlike a command's drive number (controllerDriveNumber), a small drive
// map alone already starts these arrays at drive 0.
unsigned short driveArrayOffset(DevicePtr device);
// The drive numbers of every logical drive of the device's storage scope, searched downward
// from it; empty without a scope.
std::set<unsigned short> logicalDriveNumbers(DevicePtr device);
// The device numbers of every physical drive of the device's storage scope, the same way.
std::set<unsigned short> physicalDriveNumbers(DevicePtr device);
// The first array controller at or below the device supports the extended drive maps.
bool hasExtendedDriveMaps(DevicePtr device);
// The device's storage scope is a model that offers host modes (by its storage-system name, or
// its first controller's name and firmware version).
bool offersHostModes(DevicePtr device);
// The device's storage scope has a controller of the second selective-storage-presentation
// generation (or one that gives no model name).
bool offersSecondGenerationSsp(DevicePtr device);
// The staged configuration behind the device's storage scope holds writes not yet committed.
bool holdsUncommittedWrites(DevicePtr device);

// The number by which the drive's controller addresses drive `number` in its commands: the
// number itself behind a controller with SAS features (looked up from the drive's parent), the
// number plus 128 otherwise.
unsigned short controllerDriveNumber(const Core::Device& drive, unsigned short number);

}  // namespace ControllerFeatures
