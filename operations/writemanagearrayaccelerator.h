// Decides for which logical drives the controller's cache, the array accelerator, is used: the
// controller keeps one cache-disabled bit per logical drive.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "common/ctlpair.h"
#include "core/attributevalue.h"
#include "core/capability.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteManageArrayAccelerator
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorArrayController,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteManageArrayAccelerator();
    ~WriteManageArrayAccelerator() override;

    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;

    // The work, on the controller-command interface of the visited device.
    Core::OperationReturn visit(Core::Device& device, BMICDevice& bmic);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

// The number of the first device from `start` down that carries the attribute pair, when it has
// one: true and `number` set; false and `number` untouched otherwise.
bool logicalDriveNumberFrom(Common::shared_ptr<Core::Device> start,
                            Common::pair<Common::string, Core::AttributeValue> const& criterion,
                            unsigned short& number);

}  // namespace Operations
