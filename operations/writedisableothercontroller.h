// Tells a controller of a redundant pair to disable its partner.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteDisableOtherController
    : public Schema::VisitorArrayController,
      public Core::NamedOperation<Interface::ConfigMod::ArrayController::OPERATION_WRITE_DISABLE_OTHER_CONTROLLER,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteDisableOtherController();
    ~WriteDisableOtherController() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;

    // The work, on the controller-command interface of the visited controller.
    Core::OperationReturn visit(Core::Device& device, BMICDevice& bmic);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
