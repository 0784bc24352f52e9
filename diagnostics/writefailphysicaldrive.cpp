#include "diagnostics/writefailphysicaldrive.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/setcontrollercommand.h"
#include "common/ctlcopyptr.h"
#include "core/kelmmod.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "io/cachemod/cachemodnames.h"
#include "schema/physicaldrive.h"

namespace Operations {

WriteFailPhysicalDrive::WriteFailPhysicalDrive() : Core::DeviceOperation(TYPE_MODIFIER_ALL) {}

WriteFailPhysicalDrive::~WriteFailPhysicalDrive() {}

Common::string WriteFailPhysicalDrive::nameImpl() const {
    return Interface::DiagnosticMod::PhysicalDrive::OPERATION_WRITE_FAIL_PHYSICAL_DRIVE;
}

Core::DeviceOperation::EnOperationType WriteFailPhysicalDrive::eTypeImpl() const { return TYPE_WRITE; }

Common::shared_ptr<Core::Filter> WriteFailPhysicalDrive::pFilterImpl() const {
    // Failing a drive is no write to stage behind others that wait for a commit.
    class WriteFailPhysicalDriveFilter : public Core::Filter {
    protected:
        Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override {
            if (device.get() == nullptr)
                return Core::FilterReturn(
                    Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
            if (ControllerFeatures::holdsUncommittedWrites(device))
                return Core::FilterReturn(Interface::CacheMod::UnavailableOperationReason::
                                              ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_HAS_UNSAVED_COMMANDS);
            return Core::FilterReturn();
        }
    };
    return Common::shared_ptr<Core::Filter>(new WriteFailPhysicalDriveFilter());
}

Core::OperationReturn WriteFailPhysicalDrive::visit(Schema::PhysicalDrive& device) {
    Core::OperationReturn result;
    Common::copy_ptr<_FAIL_PHYSICAL_DRIVE_OPERATION> order;
    order->wPhysicalDrive = ControllerFeatures::controllerDriveNumber(device, device.physicalDriveNumber());
    SetControllerCommand<FailPhysicalDriveTrait> fail(order, 0, 0);
    DeviceCommandReturn::executeCommand(fail, static_cast<BMICDevice&>(device), result);
    return result;
}

}  // namespace Operations
