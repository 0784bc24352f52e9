// Which device owns the controller interface that reaches a device of the tree.
#pragma once

#include "common/ctlsharedptr.h"
#include "core/device.h"

// The configuration unit of a device: the storage system it belongs to (the device itself when
// it is one), otherwise the local array controller at or above it; empty for the mod root, a
// host bus adapter or an empty pointer. Commands about the device go to this unit.
Common::shared_ptr<Core::Device> storageSystemFinder(Common::shared_ptr<Core::Device> device);

// One array controller responsible for a device: the device itself when it is a controller, the
// local controller above it, or inside a storage system its first controller child; empty when
// there is none.
Common::shared_ptr<Core::Device> arrayControllerFinder(Common::shared_ptr<Core::Device> device);
