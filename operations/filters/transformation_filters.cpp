/*
 * Three filters judge whether the hardware around an array or logical drive can carry out a
 * transformation. Their applyImpl methods share controllersOfUnitOf, which climbs to the storage
 * unit and lists its array controllers, and then put a small predicate to those controllers. The
 * cache and memory filters need it to hold across the list and stop at the first failure, while
 * the mirror filter stops at the first success.
 */
#include "operations/filters/transformation_filters.h"

#include "operations/configmodnames.h"
#include "operations/filters/tree_search.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"
#include "storage/finders/controller_finders.h"

namespace {

using namespace TreeSearch;
namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

Core::DeviceList controllersOfUnitOf(const DevicePtr& device) {
    return devicesOfType(storageSystemFinder(device), AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
}

bool reportedNotPresent(const Core::Device& controller) {
    return hasText(controller, AC::ATTR_NAME_CONTROLLER_STATE, AC::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT);
}

// A controller that reports no cache status fails both tests and so counts as unusable.
bool cacheUsable(const Core::Device& controller) {
    return hasText(controller, AC::ATTR_NAME_CACHE_STATUS, AC::ATTR_VALUE_CACHE_STATUS_OK) ||
           hasText(controller, AC::ATTR_NAME_CACHE_STATUS, AC::ATTR_VALUE_CACHE_STATUS_NOT_CONFIGURED);
}

// Only the exact text "0" counts as no memory; a controller that reports none has none.
bool hasTransformationMemory(const Core::Device& controller) {
    // The comparison is on text, so "512" and even "00" count as memory.
    return controller.hasAttribute(AC::ATTR_NAME_TRANSFORMATION_CACHE_SIZE) &&
           controller.getValueFor(AC::ATTR_NAME_TRANSFORMATION_CACHE_SIZE) != "0";
}

bool splitsMirrors(const Core::Device& controller) {
    // The support flag belongs to the schema class, so a device of another class gives a null cast
    // and counts as unable to split.
    const Schema::ArrayController* kind = dynamic_cast<const Schema::ArrayController*>(&controller);
    return kind != nullptr && kind->splitMirrorSupport();
}

}  // namespace

FilterCacheStatus::FilterCacheStatus() {}

FilterCacheStatus::~FilterCacheStatus() {}

Core::FilterReturn FilterCacheStatus::applyImpl(Common::shared_ptr<Core::Device> device) const {
    const Core::DeviceList controllers = controllersOfUnitOf(device);
    // Without this test a unit with no controllers would fall through the loop and pass.
    if (controllers.empty())
        return Core::FilterReturn(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED);
    // A controller reported as not present is skipped, whatever its cache says; the others must
    // have a usable cache.
    for (Core::DeviceList::const_iterator it = controllers.begin(); it != controllers.end(); ++it)
        if (!reportedNotPresent(**it) && !cacheUsable(**it))
            return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_STATUS_NOT_OK);
    return Core::FilterReturn();
}

FilterTransformationCapable::FilterTransformationCapable() {}

FilterTransformationCapable::~FilterTransformationCapable() {}

Core::FilterReturn FilterTransformationCapable::applyImpl(Common::shared_ptr<Core::Device> device) const {
    // A device with no array above it has nothing that could be transforming.
    const DevicePtr array = nearestAbove(device, A::ATTR_VALUE_TYPE_ARRAY);
    if (array.get() != nullptr &&
        hasText(*array, A::ATTR_NAME_IS_ARRAY_TRANSFORMING, A::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE))
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING);
    const Core::DeviceList controllers = controllersOfUnitOf(device);
    // No empty-list test here, unlike the other two filters: a unit without controllers passes
    // this one.
    for (Core::DeviceList::const_iterator it = controllers.begin(); it != controllers.end(); ++it)
        if (!hasTransformationMemory(**it))
            return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO);
    return Core::FilterReturn();
}

FilterSplitMirrorSupported::FilterSplitMirrorSupported() {}

FilterSplitMirrorSupported::~FilterSplitMirrorSupported() {}

Core::FilterReturn FilterSplitMirrorSupported::applyImpl(Common::shared_ptr<Core::Device> device) const {
    const Core::DeviceList controllers = controllersOfUnitOf(device);
    if (controllers.empty())
        return Core::FilterReturn(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED);
    // One capable controller is enough: with two controllers of which the second can split, the
    // first is passed over and the filter accepts.
    for (Core::DeviceList::const_iterator it = controllers.begin(); it != controllers.end(); ++it)
        if (splitsMirrors(**it)) return Core::FilterReturn();
    return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_JOIN_SPLIT_NOT_SUPPORTED);
}
