/*
 * Decides whether a storage unit's controllers are sound enough for an operation to be offered.
 * applyImpl climbs from the device to its unit and asks TypeSearch::kept for the answer stored
 * there under a fixed question text, with unitVerdict as the way to work it out. unitVerdict walks
 * the array controllers below the unit and stops at the first one inGoodOrder rejects.
 */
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
    // The presence test keeps a controller without a state from being excused: its status alone
    // then decides.
    return controller.hasAttribute(AC::ATTR_NAME_CONTROLLER_STATE) &&
           controller.getValueFor(AC::ATTR_NAME_CONTROLLER_STATE) ==
               AC::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT;
}

Core::FilterReturn unitVerdict(const Common::shared_ptr<Core::Device>& unit) {
    Core::DeviceList unkept;
    const Core::DeviceList& controllers = Core::TypeSearch::all(unit, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, unkept);
    // The loop below would accept an empty list, so a unit with no controllers has to be refused
    // before it.
    if (controllers.empty())
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED);
    for (Core::DeviceList::const_iterator it = controllers.begin(); it != controllers.end(); ++it)
        if (!inGoodOrder(**it))
            return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK);
    return Core::FilterReturn();
}

}  // namespace

FilterControllerStatus::FilterControllerStatus() {}

FilterControllerStatus::~FilterControllerStatus() {}

// The verdict is the unit's: every device of a registration pass below it shares one.
Core::FilterReturn FilterControllerStatus::applyImpl(Common::shared_ptr<Core::Device> device) const {
    const Common::shared_ptr<Core::Device> unit = storageSystemFinder(device);
    return Core::TypeSearch::kept<Core::FilterReturn>(unit.get(), "controller status verdict",
                                                      [&] { return unitVerdict(unit); });
}
