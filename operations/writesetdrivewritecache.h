// Switches the write cache of the physical drives behind a controller on or off, as one
// controller-wide setting.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "core/capability.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteSetDriveWriteCache
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorArrayController,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteSetDriveWriteCache();
    ~WriteSetDriveWriteCache() override;

    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;

    // The work, on the controller-command interface of the visited device.
    Core::OperationReturn visit(Core::Device& device, BMICDevice& bmic);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
