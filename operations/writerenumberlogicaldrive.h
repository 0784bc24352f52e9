// Gives a logical drive another number on its controller: the drive and the one holding the
// number exchange their numbers, every other drive keeps its own.
#pragma once

#include "core/capability.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteRenumberLogicalDrive
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REORDER_LOGICAL_DRIVE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteRenumberLogicalDrive();
    ~WriteRenumberLogicalDrive() override;

    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;
    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
