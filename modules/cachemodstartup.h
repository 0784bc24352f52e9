// Start-up's use of the cache module: declaring and binding its operation,
// switching the command cache on, and emptying it before a re-enumeration.
#pragma once

#include "common/ctlsharedptr.h"
#include "core/device.h"

// The cache module's part of operation registration: its declarations, then
// the one binding the program offers, the cache settings on the mod root,
// the storage system and the array controller.
void RegisterCacheModOperations();

class QRMCommon {
public:
    // On the root: the module on, per-device caching on by default, writes
    // sent at once rather than staged.
    static void EnableCacheMod(Common::shared_ptr<Core::Device> device);
    // Empties the cached controller answers so the next reads reach the
    // controllers: on the root by switching the module off and on again,
    // on a controller or storage system by clearing its controllers' caches.
    // A null device, or one without the cache settings, is left alone.
    static void ClearCacheModCache(Common::shared_ptr<Core::Device> device);
};
