// Discovery of the parity groups of a logical drive from the controller's drive-pair table.
#pragma once

#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// A RAID 50 or 60 logical drive gets one group per parity-group number the controller reports.
class DiscoverParityGroup
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::StorageMod::LogicalDrive::OPERATION_DISCOVER_PARITY_GROUPS,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    DiscoverParityGroup();
    ~DiscoverParityGroup() override;

    // Always succeeds: another RAID level, a controller without split-mirror support or a failed
    // read leave the logical drive without groups.
    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
};

}  // namespace Operations
