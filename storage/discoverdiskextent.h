// Discovery of the disk extents (host partitions) the library reports on a logical drive.
#pragma once

#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// Publishes one extent per record the library gives, offsets and sizes in 512-byte blocks. The
// walk ends at the first index the library does not answer with an object. Not offered on a drive
// the library's listing left out: with no handle to ask below, its extents are not known.
class DiscoverDiskExtent
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::StorageMod::LogicalDrive::OPERATION_DISCOVER_DISK_EXTENTS,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    DiscoverDiskExtent();
    ~DiscoverDiskExtent() override;

    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
