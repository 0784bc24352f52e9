// Discovery of the mirror groups of a logical drive from the controller's drive-pair table.
#pragma once

#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// A RAID 1 or 1+0 logical drive gets two groups: each mirrored pair once, by its lower drive, its
// partner in the same place of the second group.
class DiscoverMirrorGroup
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::StorageMod::LogicalDrive::OPERATION_DISCOVER_MIRROR_GROUPS,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    DiscoverMirrorGroup();
    ~DiscoverMirrorGroup() override;

    // Always succeeds: another RAID level, a controller without split-mirror support or a failed
    // read leave the logical drive without groups.
    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
};

}  // namespace Operations
