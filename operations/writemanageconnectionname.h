// Names the connection from a host bus adapter port to a storage system. The controller's table
// is rebuilt from every named initiator of the box; an empty name takes the initiator out.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteManageConnectionName
    : public Schema::VisitorInitiator,
      public Core::NamedOperation<Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_CONNECTION_NAME,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    static const unsigned int MAXIMUM_LENGTH = 16;

    WriteManageConnectionName();
    ~WriteManageConnectionName() override;

    Core::OperationReturn visit(Schema::Initiator& initiator) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
