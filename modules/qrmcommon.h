// The program's start-up and upkeep calls on the device tree, one source file per concern.
#pragma once

#include "common/ctlsharedptr.h"
#include "core/device.h"

class QRMCommon {
public:
    // Registration (qrmcommon_registration.cpp), once per process: every module initialised in
    // its fixed order, then the operations bound to the device kinds.
    static void RegisterOperations();

    // The discovery mask (qrmcommon_mask.cpp): on the root, the supported controller and
    // storage-system models enabled, every other model left out of discovery.
    static void MaskControllers(Common::shared_ptr<Core::Device> device);

    // The command cache (qrmcommon_cache.cpp).
    // On the root: the module on, per-device caching on by default, writes
    // sent at once rather than staged.
    static void EnableCacheMod(Common::shared_ptr<Core::Device> device);
    // Empties the cached controller answers so the next reads reach the
    // controllers: on the root by switching the module off and on again,
    // on a controller or storage system by clearing its controllers' caches.
    // A null device, or one without the cache settings, is left alone.
    static void ClearCacheModCache(Common::shared_ptr<Core::Device> device);
    // Re-reads the device and what lies below it after a write: its cached answers are emptied
    // first, unless this command line read it (or a device above it) afresh and no write has been
    // sent since, when they are still what the hardware holds.
    static Core::OperationReturnList Reread(
        Common::shared_ptr<Core::Device> device,
        const Core::Device::ReenumeratePredicate& predicate = Core::Device::ReenumeratePredicate());

    // What a command line reads afresh (qrmcommon_reads.cpp).
    // A new command line begins: what earlier ones read may be out of date.
    static void BeginCommandLine();
    // The command line's own reading of a device it names: re-read as Reread does, and from then
    // on read afresh, until a write reaches it.
    static Core::OperationReturnList ReadAfresh(Common::shared_ptr<Core::Device> device,
                                                const Core::Device::ReenumeratePredicate& predicate);
    // True when this command line read the device afresh (ReadAfresh, or the whole tree by a
    // rescan) and no write that reached it has been sent since.
    static bool IsFresh(Common::shared_ptr<Core::Device> device);
    // The requests so far that may have written: two equal counts mean nothing was written between.
    static unsigned long WritesSoFar();
};
