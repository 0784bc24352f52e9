/*
 * Sends the controller command that returns a held-out logical drive to service, chosen by the
 * condition the drive reports. The filter decides beforehand whether the operation is available,
 * from the state of the array above and then of the drive itself. The visit relies on that
 * decision and does not look at the array again.
 */
#include "operations/writereenablelogicaldrive.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/logicaldrivecommand.h"
#include "core/devicefinder.h"
#include "operations/settings_support.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;

// Returns the reason the operation is unavailable, or null when it may run.
const char* heldOutReason(Core::Device& logicalDrive) {
    Core::DeviceFinder finder(logicalDrive.getDevicePtr());
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, A::ATTR_VALUE_TYPE_ARRAY));
    const Settings::DevicePtr array = finder.find(Core::DeviceFinder::UP);
    // The array is judged before the drive, so with an array that is not OK its reason is given
    // even if the drive is waiting to be re-enabled.
    if (!Settings::hasText(array, A::ATTR_NAME_STATUS, A::ATTR_VALUE_STATUS_OK))
        return Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK;
    // Either condition is enough to make the operation available.
    if (Settings::hasText(logicalDrive, LD::ATTR_NAME_EXPAND_FAILURE, LD::ATTR_VALUE_EXPAND_FAILURE_TRUE) ||
        Settings::hasText(logicalDrive, LD::ATTR_NAME_MEDIA_EXCHANGE_READY, LD::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE))
        return nullptr;
    return Reason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_DISABLED;
}

}  // namespace

WriteReenableLogicalDrive::WriteReenableLogicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteReenableLogicalDrive::~WriteReenableLogicalDrive() {}

Common::shared_ptr<Core::Filter> WriteReenableLogicalDrive::pFilterImpl() const {
    return Core::makeFilter(heldOutReason);
}

Core::OperationReturn WriteReenableLogicalDrive::visit(Schema::LogicalDrive& logicalDrive) {
    // Success is the starting value and executeCommand receives it to record the outcome. When
    // neither attribute is present no command is sent and this success is returned.
    Core::OperationReturn result = Settings::success();
    // A failed expansion is answered first when both conditions hold.
    if (logicalDrive.hasAttribute(LD::ATTR_NAME_EXPAND_FAILURE)) {
        NoTransferLogicalDriveCommand<BypassVolumeStateTrait> command(logicalDrive.logicalDriveNumber(), 0, 0);
        DeviceCommandReturn::executeCommand(command, logicalDrive, result);
    } else if (logicalDrive.hasAttribute(LD::ATTR_NAME_MEDIA_EXCHANGE_READY)) {
        NoTransferLogicalDriveCommand<AcceptMediaExchangeTrait> command(logicalDrive.logicalDriveNumber(), 0, 0);
        DeviceCommandReturn::executeCommand(command, logicalDrive, result);
    }
    return result;
}

}  // namespace Operations
