/*
 * Decides whether a controller counts as the standby one, from its own redundant state or from its
 * place in a pair of controllers.
 */
#include "cli/targets/targetfilter.h"
#include "cli/model/cmfacade.h"
#include "cli/model/target_search.h"
#include "text/keys.h"

bool CLI_HELPERS::isRedundantStandby(Common::shared_ptr<Core::Device> controller) {
    if (!controller.get()) return false;
    const bool standby = hasAttributeValue(controller, ATTR_NAME_REDUNDANT_STATE, ATTR_VALUE_REDUNDANT_STATE_STANDBY);
    const DevicePtr parent = controller->hasParent() ? controller->pParent() : DevicePtr();
    const bool inStorageSystem = CMFacade::isTargetType(parent, ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    const std::size_t count =
        inStorageSystem ? TargetSearch::find(parent, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY_CONTROLLER}}).size() : 1;
    const bool activeStandby =
        count == 2 && hasAttributeValue(parent, ATTR_NAME_REDUNDANCY_MODE, ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY);
    // In a pair not in active-standby mode, the controller whose slot is not "0" counts as standby
    // whatever its state says. With one controller or three, only the state decides.
    const bool secondSlot = count == 2 && controller->hasAttribute(ATTR_NAME_IO_SLOT) &&
                            attributeText(controller, ATTR_NAME_IO_SLOT) != "0";
    return standby || (secondSlot && !activeStandby);
}
