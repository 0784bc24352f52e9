// Discovery of an array's logical drives from the library's list of the controller's volumes.
#pragma once

#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// Publishes, under the array, the volumes the library lists whose numbers the array's
// logical-drive map holds; the others belong to other arrays.
class DiscoverLogicalDrive
    : public Schema::VisitorArray,
      public Core::NamedOperation<Interface::StorageMod::Array::OPERATION_DISCOVER_LOGICAL_DRIVES,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    DiscoverLogicalDrive();
    ~DiscoverLogicalDrive() override;

    Core::OperationReturn visit(Schema::Array& array) override;
};

}  // namespace Operations
