// Moves a logical drive of an asymmetrical active-active storage system to the controller slot
// that should own it, now and by preference.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteSetPreferredPath
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_PREFERRED_PATH,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteSetPreferredPath();
    ~WriteSetPreferredPath() override;

    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
