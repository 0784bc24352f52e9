// Changes a controller's advanced settings: degraded performance optimization, elevator sort,
// inconsistency repair policy, queue depth and the MNP delay.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "core/capability.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteManageAdvancedControllerParameters
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorArrayController,
      public Core::NamedOperation<
          Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
          Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteManageAdvancedControllerParameters();
    ~WriteManageAdvancedControllerParameters() override;

    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;

    // The work, on the controller-command interface of the visited device.
    Core::OperationReturn visitBMICDevice(BMICDevice& device);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
