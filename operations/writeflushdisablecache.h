// Asks a controller to flush its cache or to disable it.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "core/capability.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteFlushDisableCache
    : public Schema::VisitorArrayController,
      public Core::NamedOperation<Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteFlushDisableCache();
    ~WriteFlushDisableCache() override;

    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;

    // The work, on the controller-command interface of the visited controller.
    Core::OperationReturn visit(Core::Device& device, BMICDevice& bmic);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
