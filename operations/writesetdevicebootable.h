// Chooses which logical drives of a controller or storage system its boot support may use:
// exactly the named ones become bootable, every other bootable one stops being so.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "core/capability.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteSetDeviceBootable
    : public Schema::VisitorArrayController,
      public Schema::VisitorModRoot,
      public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_DEVICE_BOOTABLE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteSetDeviceBootable();
    ~WriteSetDeviceBootable() override;

    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Core::OperationReturn visit(Schema::ModRoot& root) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;

    // The work, on the controller-command interface of the visited device.
    Core::OperationReturn visit(Core::Device& device, BMICDevice& bmic);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
