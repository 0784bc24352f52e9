#include "operations/filters/filtercontrollerstatus.h"

#include "core/device.h"
#include "core/typesearch.h"
#include "schema/storagemodnames.h"
#include "storage/finders/controller_finders.h"

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace Reason = Interface::StorageMod::UnavailableOperationReason;

// A controller reported as not present never holds the unit back.
bool inGoodOrder(const Core::Device& controller) {
    if (controller.getValueFor(AC::ATTR_NAME_STATUS) == AC::ATTR_VALUE_STATUS_OK) return true;
    return controller.hasAttribute(AC::ATTR_NAME_CONTROLLER_STATE) &&
           controller.getValueFor(AC::ATTR_NAME_CONTROLLER_STATE) ==
               AC::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT;
}

}  // namespace

FilterControllerStatus::FilterControllerStatus() {}

FilterControllerStatus::~FilterControllerStatus() {}

Core::FilterReturn FilterControllerStatus::applyImpl(Common::shared_ptr<Core::Device> device) const {
    Core::DeviceList unkept;
    const Core::DeviceList& controllers =
        Core::TypeSearch::all(storageSystemFinder(device), AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, unkept);
    if (controllers.empty())
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED);
    for (Core::DeviceList::const_iterator it = controllers.begin(); it != controllers.end(); ++it)
        if (!inGoodOrder(**it))
            return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK);
    return Core::FilterReturn();
}
