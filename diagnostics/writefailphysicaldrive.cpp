/*
 * Orders a controller to fail one physical drive. A filter gives a reason text for a device that
 * still holds uncommitted writes; the visit fills in the order, sends it and returns the result
 * that the command's execution was given.
 */
#include "diagnostics/writefailphysicaldrive.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/setcontrollercommand.h"
#include "common/ctlcopyptr.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "modules/cachemod/cachemodnames.h"
#include "schema/physicaldrive.h"

namespace Operations {

namespace {

namespace Reason = Interface::CacheMod::UnavailableOperationReason;

}  // namespace

WriteFailPhysicalDrive::WriteFailPhysicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteFailPhysicalDrive::~WriteFailPhysicalDrive() {}

Common::shared_ptr<Core::Filter> WriteFailPhysicalDrive::pFilterImpl() const {
    // Failing a drive is no write to stage behind others that wait for a commit.
    return Core::makeFilter([](Core::Device& device) -> const char* {
        // A null pointer means there is no objection to the device.
        return ControllerFeatures::holdsUncommittedWrites(device.getDevicePtr())
                   ? Reason::ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_HAS_UNSAVED_COMMANDS
                   : nullptr;
    });
}

Core::OperationReturn WriteFailPhysicalDrive::visit(Schema::PhysicalDrive& device) {
    Core::OperationReturn result;
    Common::copy_ptr<_FAIL_PHYSICAL_DRIVE_OPERATION> order;
    // The order takes the drive number as the controller counts it, so the drive's own number is
    // converted first. It is filled in before the command is built from it.
    order->wPhysicalDrive = ControllerFeatures::controllerDriveNumber(device, device.physicalDriveNumber());
    SetControllerCommand<FailPhysicalDriveTrait> fail(order, 0, 0);
    DeviceCommandReturn::executeCommand(fail, static_cast<BMICDevice&>(device), result);
    return result;
}

}  // namespace Operations
