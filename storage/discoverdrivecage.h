// Discovery of the drive cages of an enclosure: one cage per location the enclosure answered at.
#pragma once

#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// Each location's bus reply gives the cage its port, installed drives, inquiry texts and bays. A
// location whose reply fails gives no cage; cages are only added or refreshed, never removed.
class DiscoverDriveCage
    : public Schema::VisitorStorageEnclosure,
      public Core::NamedOperation<Interface::StorageMod::StorageEnclosure::OPERATION_DISCOVER_DRIVE_CAGES,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    DiscoverDriveCage();
    ~DiscoverDriveCage() override;

    Core::OperationReturn visit(Schema::StorageEnclosure& enclosure) override;
};

}  // namespace Operations
