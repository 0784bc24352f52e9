/*
 * Refuses a device unless the first array controller found from it has a given feature flag. The
 * base filter does the search and the test; the derived filters only supply a flag function and
 * the matching reason. Nothing is changed after construction, so a verdict depends on the device
 * alone.
 */
#include "operations/filters/controller_feature_filters.h"

#include "common/sharedtext.h"
#include "core/typesearch.h"
#include "core/kelmmod.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"

namespace {

namespace Reason = Interface::StorageMod::UnavailableOperationReason;

// Plain functions wrap the controller's methods so that each fits the Flag function pointer type.
bool sasFeatures(const Schema::ArrayController& controller) { return controller.sasFeatureSupport(); }
bool extendedDrivemap(const Schema::ArrayController& controller) { return controller.extendedDrivemapSupport(); }
bool smallDrivemap(const Schema::ArrayController& controller) { return controller.smallDrivemapSupport(); }

}  // namespace

// Only the pointer to the reason is stored, so the text must outlive the filter.
FilterControllerFeature::FilterControllerFeature(Flag flag, const char* reason) : m_flag(flag), m_reason(reason) {}

FilterControllerFeature::~FilterControllerFeature() {}

Core::FilterReturn FilterControllerFeature::applyImpl(Common::shared_ptr<Core::Device> device) const {
    if (device.get() == 0) return Core::FilterReturn(m_reason);
    const Schema::ArrayController* controller = dynamic_cast<const Schema::ArrayController*>(
        Core::TypeSearch::first(
            device, Common::sharedText<Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER>())
            .get());
    // The cast gives null when the search finds nothing or another kind of object, and that must
    // be tested before the flag function dereferences it. Only the first controller counts: if it
    // lacks the feature, a second one that has it changes nothing.
    if (controller == 0 || !m_flag(*controller)) return Core::FilterReturn(m_reason);
    return Core::FilterReturn();
}

FilterSASControllerFeatures::FilterSASControllerFeatures()
    : FilterControllerFeature(sasFeatures, Reason::ATTR_VALUE_UNAVAILABLE_REASON_SAS_FEATURES_NOT_SUPPORTED) {}

FilterExtendedDrivemapController::FilterExtendedDrivemapController()
    : FilterControllerFeature(extendedDrivemap, Reason::ATTR_VALUE_UNAVAILABLE_REASON_EXTENDED_DRIVEMAP_NOT_SUPPORTED) {
}

FilterSmallDrivemapController::FilterSmallDrivemapController()
    : FilterControllerFeature(smallDrivemap, Reason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_SMALL_DRIVEMAP_CONTROLLER) {}
