// The light refresh of a logical drive being rebuilt or expanded: its status read past the
// command cache, the progress published on the drive and handed back in the return.
#pragma once

#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// Offered on a drive that the logical-drive read last saw rebuilding or expanding; performed
// only on request.
class ReadExpandRebuildInfo
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::StorageMod::LogicalDrive::OPERATION_READ_EXPAND_REBUILD_INFO,
                                  Core::DeviceOperation::TYPE_READ> {
public:
    ReadExpandRebuildInfo();
    ~ReadExpandRebuildInfo() override;

    Core::OperationReturn visit(Schema::LogicalDrive& drive) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
