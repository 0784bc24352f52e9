// The availability checks the cache module's filters are built from. Each
// answers the reason the device is unavailable, or null when it passes.
#pragma once

#include "core/device.h"

namespace Operations {
namespace CacheModFilterSteps {

// A controller reached through another box is never offered these operations.
const char* remoteReason(const Core::Device& device);
// Only array controllers and storage systems, and the mod root where allowed.
const char* kindReason(const Core::Device& device, bool modRootAllowed);
// The cache module must be on.
const char* moduleOffReason();
// The device's handle must have met an enumeration since the module went on.
const char* notYetCachedReason(Core::Device& device);

}  // namespace CacheModFilterSteps
}  // namespace Operations
