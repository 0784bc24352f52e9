/*
 * Checks the model of a storage unit's first array controller against a fixed list. applyImpl goes
 * from the device to its unit and down to that controller, then compares its name with the listed
 * models; other controllers in the unit are not asked.
 */
#include "operations/filters/filterisssp2controller.h"

#include "operations/filters/unit_controller.h"

namespace {

namespace AC = Interface::StorageMod::ArrayController;

const char* const kSecondGenerationModels[] = {
    AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL, AC::ATTR_VALUE_CONTROLLER_NAME_HALVERN,
    AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS,
    AC::ATTR_VALUE_CONTROLLER_NAME_FARLEN,     AC::ATTR_VALUE_CONTROLLER_NAME_VOSKAR,
};

}  // namespace

FilterIsSSP2Controller::FilterIsSSP2Controller() {}

FilterIsSSP2Controller::~FilterIsSSP2Controller() {}

Core::FilterReturn FilterIsSSP2Controller::applyImpl(Common::shared_ptr<Core::Device> device) const {
    namespace Reason = Interface::StorageMod::UnavailableOperationReason;
    const Common::shared_ptr<Core::Device> controller = UnitController::firstControllerOf(storageSystemFinder(device));
    if (controller.get() == nullptr)
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED);
    // Has to come before the list search: here a missing name passes, while a name that matches no
    // entry is refused.
    if (!controller->hasAttribute(AC::ATTR_NAME_CONTROLLER_NAME)) return Core::FilterReturn();
    const Common::string name = controller->getValueFor(AC::ATTR_NAME_CONTROLLER_NAME);
    for (const char* model : kSecondGenerationModels)
        if (name == model) return Core::FilterReturn();
    return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_SSP_NOT_SUPPORTED);
}
