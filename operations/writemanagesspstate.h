// Switches selective storage presentation of an external storage system on or off.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteManageSSPState
    : public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteManageSSPState();
    ~WriteManageSSPState() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

    // The two controller dialogues: the first online initiator is given an entry without access,
    // so the controller has a list to keep; or the list is switched off.
    static bool enableSSP2(Schema::StorageSystem& storageSystem);
    static bool disableSSP2(Schema::StorageSystem& storageSystem);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
