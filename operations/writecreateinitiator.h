// Makes a storage system know an initiator, by id and connection name, before it has been seen:
// the row is added to the controller's connection-name table (or renames the id's row).
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"
#include "storage/initiator_identifier.h"

namespace Operations {

class WriteCreateInitiator
    : public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CREATE_INITIATOR,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteCreateInitiator();
    ~WriteCreateInitiator() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

    // The id's length limits in the box's form of naming hosts: a port name is always 16 digits.
    static void minMaxSize(InitiatorIdentifier::Form form, unsigned int& minimum, unsigned int& maximum);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
