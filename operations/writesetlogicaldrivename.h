// Writes a logical drive's label, kept by the controller with the drive's volume identifier.
#pragma once

#include "core/capability.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

// Combines a visitor that acts on one logical drive, a named write operation and a publisher of
// capabilities. The drive arrives through visit, getCapabilityPtr describes the arguments for a
// device, and pFilterImpl supplies the filter that decides whether the operation is available for
// it.
class WriteSetLogicalDriveName
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteSetLogicalDriveName();
    ~WriteSetLogicalDriveName() override;

    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;
    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
