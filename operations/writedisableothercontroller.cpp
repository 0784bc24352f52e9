/*
 * Has one controller of a redundant pair switch its partner off with a single command. Nearly all
 * of the logic is in the filter, which goes from where the controller sits, through staged changes
 * and discovery, to its redundancy state and its support for the command, and gives the first
 * reason found against it. The visit repeats none of these tests; it sends the command and returns
 * the outcome.
 */
#include "operations/writedisableothercontroller.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/notransfercontrollercommand.h"
#include "common/conversion.h"
#include "operations/filters/filterisvirtualstatecacheempty.h"
#include "operations/settings_support.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
using Settings::DevicePtr;

// The firmware from which each model takes the command.
constexpr float kControllerFirmware = 4.42f;
constexpr float kStorageSystemFirmware = 4.86f;

// The fallback for a controller that does not state its support itself. Either the controller is a
// PARVISH_EL with firmware 4.42 or later, or its storage system is a DESSOR and the firmware is
// 4.86 or later: 4.50 is enough for the first and too old for the second. Both names and the
// version must be present, even though one name would settle each case.
bool firmwareSupports(const DevicePtr& device) {
    const DevicePtr box = storageSystemFinder(device);
    if (box.get() == nullptr || !box->hasAttribute(SS::ATTR_NAME_STORAGE_SYSTEM_NAME) ||
        !device->hasAttribute(AC::ATTR_NAME_FIRMWARE_VERSION) || !device->hasAttribute(AC::ATTR_NAME_CONTROLLER_NAME))
        return false;
    // Starts below both limits.
    float firmware = 0.0f;
    Conversion::toNumber(firmware, device->getValueFor(AC::ATTR_NAME_FIRMWARE_VERSION));
    if (device->getValueFor(AC::ATTR_NAME_CONTROLLER_NAME) == AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL &&
        firmware >= kControllerFirmware)
        return true;
    return box->getValueFor(SS::ATTR_NAME_STORAGE_SYSTEM_NAME) == SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR &&
           firmware >= kStorageSystemFirmware;
}

// Returns null when the command may be offered. The tests run from the general to the particular,
// so a controller without a partner is told that, not that the command is unsupported. The
// controller's own support attribute is enough by itself; the firmware is looked at only without
// it.
const char* partnerReason(const DevicePtr& device) {
    if (!device->hasAttribute(AC::ATTR_NAME_REDUNDANT_STATE))
        return Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_CONTROLLER_NOT_REDUNDANT;
    const Common::string state = device->getValueFor(AC::ATTR_NAME_REDUNDANT_STATE);
    if (state != AC::ATTR_VALUE_REDUNDANT_STATE_ACTIVE && state != AC::ATTR_VALUE_REDUNDANT_STATE_PRIMARY)
        return Reason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ACTIVE_OR_PRIMARY_ARRAY_CONTROLLER;
    if (Settings::hasText(device, AC::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
                          AC::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE) ||
        firmwareSupports(device))
        return nullptr;
    return Reason::ATTR_VALUE_UNAVAILABLE_REASON_DISABLE_OTHER_NOT_SUPPORTED;
}

}  // namespace

WriteDisableOtherController::WriteDisableOtherController() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteDisableOtherController::~WriteDisableOtherController() {}

Common::shared_ptr<Core::Filter> WriteDisableOtherController::pFilterImpl() const {
    return Core::makeVerdictFilter([](DevicePtr device) {
        // A controller in the host has no partner, whatever the staged state says.
        if (Settings::hasText(device, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_LOCAL))
            return Core::FilterReturn(
                Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        // A refusal is passed on as it is, so the caller sees that filter's own reason.
        const Core::FilterReturn staged = Settings::verdictOf<FilterIsVirtualStateCacheEmpty>(device);
        if (!staged) return staged;
        // The partner is the controller's own choice: reached through the other controller for
        // want of a path, it would take this one down.
        if (Schema::remoteControllersNotAllRead(*device))
            return Core::FilterReturn(Interface::StorageMod::UnavailableOperationReason::
                                          ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED);
        const char* reason = partnerReason(device);
        return reason != nullptr ? Core::FilterReturn(reason) : Core::FilterReturn();
    });
}

Core::OperationReturn WriteDisableOtherController::visit(Schema::ArrayController& controller) {
    return visit(controller, controller);
}

// The device goes unused, since the command needs only the controller-command interface. The
// result starts as success and is handed to executeCommand to take the outcome.
Core::OperationReturn WriteDisableOtherController::visit(Core::Device&, BMICDevice& bmic) {
    // The controller's answer is the result: a refused command must not read as done.
    Core::OperationReturn result = Settings::success();
    NoTransferControllerCommand<DisableOtherControllerTrait> command(0, 0);
    DeviceCommandReturn::executeCommand(command, bmic, result);
    return result;
}

}  // namespace Operations
