// Brings back a logical drive the controller holds out of service: after a failed expansion it
// bypasses the volume state, while failed media waits to be exchanged it accepts the exchange.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteReenableLogicalDrive
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REENABLE_LOGICAL_DRIVE,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteReenableLogicalDrive();
    ~WriteReenableLogicalDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
