/*
 * Grants an operation when the storage unit above a device can work with host modes. applyImpl
 * finds the unit, searches down from it for one array controller, and gathers three facts: the
 * system's name, the controller's name and its firmware version. knowsHostModes weighs them, and
 * the refusal prepared at the start stands unless it answers yes.
 */
#include "operations/filters/filterishostmodecontroller.h"

#include "common/conversion.h"
#include "core/device.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "schema/storagemodnames.h"
#include "storage/finders/controller_finders.h"

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;

// The first firmware of that controller model that knows host modes.
constexpr float kFirstHostModeFirmware = 2.15f;

const char* const kHostModeSystems[] = {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR,
                                        SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_FARLEN,
                                        SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR};

bool knowsHostModes(const Common::string& controllerName, const Common::string& systemName, float firmware) {
    if (controllerName == AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS) return true;
    for (const char* system : kHostModeSystems)
        if (systemName == system) return true;
    // Firmware matters for this model alone: version 2.14 is refused and 2.20 passes, unless the
    // system's name has already settled the matter above.
    return controllerName == AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL && firmware >= kFirstHostModeFirmware;
}

}  // namespace

FilterIsHostModeController::FilterIsHostModeController() {}

FilterIsHostModeController::~FilterIsHostModeController() {}

Core::FilterReturn FilterIsHostModeController::applyImpl(Common::shared_ptr<Core::Device> device) const {
    Core::FilterReturn verdict(
        Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED);
    Common::shared_ptr<Core::Device> unit = storageSystemFinder(device);
    if (unit.get() == 0) return verdict;
    Core::DeviceFinder finder(unit);
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    Common::shared_ptr<Core::Device> controller = finder.find(Core::DeviceFinder::DOWN);
    // All three attributes must be there, even when one would decide: a HOLVANE_SAS controller
    // without a firmware version is refused.
    if (controller.get() == 0 || !unit->hasAttribute(SS::ATTR_NAME_STORAGE_SYSTEM_NAME) ||
        !controller->hasAttribute(AC::ATTR_NAME_FIRMWARE_VERSION) ||
        !controller->hasAttribute(AC::ATTR_NAME_CONTROLLER_NAME))
        return verdict;
    // Starting from 0 leaves a version text without digits below 2.15, so it cannot pass on
    // firmware.
    float firmware = 0;
    Conversion::toNumber(firmware, controller->getValueFor(AC::ATTR_NAME_FIRMWARE_VERSION));
    if (knowsHostModes(controller->getValueFor(AC::ATTR_NAME_CONTROLLER_NAME),
                       unit->getValueFor(SS::ATTR_NAME_STORAGE_SYSTEM_NAME), firmware))
        verdict = true;
    return verdict;
}
