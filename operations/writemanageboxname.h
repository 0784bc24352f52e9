// Gives a storage system its box name, which the controller keeps in its controller parameters.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteManageBoxName
    : public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_BOX_NAME,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    static const unsigned int MAXIMUM_LENGTH = 20;

    WriteManageBoxName();
    ~WriteManageBoxName() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
