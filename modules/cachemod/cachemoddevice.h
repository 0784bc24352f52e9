// What the cache module's operations ask about a device and the command
// cache: the device's kind, its library handle, the switches and the state of
// the handle's cache.
#pragma once

#include "core/device.h"
#include "io/cache_control_entries.h"

namespace Operations {

bool isDeviceOfType(const Core::Device& device, const char* type);
bool isModRoot(const Core::Device& device);
bool isControllerOrStorageSystem(const Core::Device& device);

// The handle behind the device's controller commands; null for a device
// that sends none (the mod root).
IMHANDLE cacheHandleOf(Core::Device& device);

// The four switches as they stand, each answered as off (1) or on (2).
_INFOMGR_CACHE_POLICY currentCachePolicy();

// The handle's cache state asked with every byte 0; the result code of the
// query, 0 when the handle has a cache state.
IMSTATUS queryDeviceCacheState(IMHANDLE handle, _INFOMGR_DEVICE_CACHE_STATE& answer);

}  // namespace Operations
