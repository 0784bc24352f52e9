// Discovery of the external storage systems: every remote controller behind every host port,
// grouped into one storage system per chassis.
#pragma once

#include "common/ctlmap.h"
#include "core/namedoperation.h"
#include "io/concretebmicdevice.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "schema/visitors.h"

namespace Operations {

class DiscoverStorageSystem
    : public Schema::VisitorModRoot,
      public Core::NamedOperation<Interface::StorageMod::ModRoot::OPERATION_DISCOVER_STORAGE_SYSTEMS,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    typedef Common::map<Common::string, Schema::StorageSystem*, Common::DefaultAllocator> StorageSystemMap;

    DiscoverStorageSystem();
    ~DiscoverStorageSystem() override;

    // Hands each storage system found to the root, in chassis order.
    Core::OperationReturn visit(Schema::ModRoot& root) override;

    // Every enabled box reachable now, keyed by chassis serial number, each with all the paths
    // found to it in path order; a key already in `systems` only gains paths. The caller owns
    // the storage systems. A box of an unknown or masked model is left out, and so is a remote
    // controller that tells no chassis or no serial number of its own: grouped under an empty
    // key it would merge distinct boxes. False when a remote controller could not tell its
    // chassis, or a host port or a remote controller may have been left out of its list for a
    // failed read: the box it belongs to lacks its path, or is missing.
    static bool FindStorageSystems(StorageSystemMap& systems);
    // Whether the remote controller behind `device` is the active one, and its slot.
    static void IsControllerActive(ConcreteBMICDevice device, bool& active, unsigned char& slot);
};

}  // namespace Operations
