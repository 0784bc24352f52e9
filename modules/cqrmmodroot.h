// The process-wide root of the device tree, created and first discovered on demand.
#pragma once

#include "common/ctlsharedptr.h"
#include "core/device.h"

class CQRMModRoot {
public:
    // The root. The first call registers every module's operations, creates the root, writes
    // the discovery mask, switches the command cache on and, unless `noRescan`, discovers the
    // controllers (and the host bus adapters and storage systems) without what lies behind
    // them. Later calls only return the root.
    static Common::shared_ptr<Core::Device> pModRoot(bool noRescan);
    // The root when it has been created, otherwise an empty pointer; creates nothing.
    static Common::shared_ptr<Core::Device> pExistingRoot();
    // Drops the root and the tree below it, while everything the tree uses still exists.
    static void Release();
    // Empties the command cache and re-enumerates the root as the predicate allows; nothing
    // while no root exists.
    static void Rescan(const Core::Device::ReenumeratePredicate& predicate);

private:
    static Common::shared_ptr<Core::Device> sm_pModroot;
};
