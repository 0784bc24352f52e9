// The identify-physical-drive request of a drive number.
#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensephysicaldrivecommand.h"
#include "commands/structures/layout_limits.h"
#include "common/sharedtext.h"
#include "core/typesearch.h"
#include "schema/arraycontroller.h"
#include "schema/physicaldrive.h"

namespace Schema {

namespace {

// Whether the first array controller at or below `anchor` has SAS features. Every drive asks: the
// search builds no finder.
bool controllerHasSasFeatures(DevicePtr anchor) {
    if (anchor.get() == 0) return false;
    const ArrayController* controller = dynamic_cast<const ArrayController*>(
        Core::TypeSearch::first(
            anchor, Common::sharedText<Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER>())
            .get());
    return controller != 0 && controller->sasFeatureSupport();
}

}  // namespace

Core::OperationReturn PhysicalDrive::identifyPhysicalDrive(DevicePtr anchor, BMICDevice& device,
                                                           const unsigned short& number,
                                                           Common::copy_ptr<_PHYSICAL_DRIVE_STATUS>& status) {
    const unsigned short index = LayoutLimits::commandDriveNumber(number, controllerHasSasFeatures(anchor));
    Core::OperationReturn result(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    SensePhysicalDriveCommand<IdentifyPhysicalDriveTrait, true> identify(index, 0);
    DeviceCommandReturn::executeCommand(identify, device, result);
    status = identify.result();
    return result;
}

}  // namespace Schema
