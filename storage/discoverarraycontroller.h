// Discovery of array controllers: the host's own under the mod root, and one per access path
// under a storage system.
#pragma once

#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// A controller is kept only when its model is known and the discovery mask enables it; every
// other one is built, tested and dropped without a trace. A controller found again with the
// same unique id keeps its place in the tree.
class DiscoverArrayController
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorModRoot,
      public Core::NamedOperation<Interface::StorageMod::ModRoot::OPERATION_DISCOVER_ARRAY_CONTROLLERS,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    DiscoverArrayController();
    ~DiscoverArrayController() override;

    // The local controllers the library lists (location local).
    Core::OperationReturn visit(Schema::ModRoot& root) override;
    // One remote controller per path of the storage system, active paths first.
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
};

}  // namespace Operations
