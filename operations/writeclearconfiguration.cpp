#include "operations/writeclearconfiguration.h"

#include "operations/deletable_logical_drives.h"
#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/tree_search.h"
#include "operations/writedeletelogicaldrive.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/storagesystem.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;

// A controller inside a storage system leaves the clearing to its storage system.
Core::FilterReturn clearable(const Common::shared_ptr<Core::Device>& device) {
    if (TreeSearch::hasText(*device, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE))
        return Core::FilterReturn(
            Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    Core::FilterReturn verdict = FilterConfiguredController().apply(device);
    if (!verdict) return verdict;
    const char* reason = reasonNotAllDeletable(device);
    return reason != nullptr ? Core::FilterReturn(reason) : verdict;
}

}  // namespace

WriteClearConfiguration::WriteClearConfiguration() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteClearConfiguration::~WriteClearConfiguration() {}

Core::OperationReturn WriteClearConfiguration::visit(Schema::StorageSystem& storageSystem) {
    return clear(storageSystem, storageSystem);
}

Core::OperationReturn WriteClearConfiguration::visit(Schema::ArrayController& controller) {
    return clear(controller, controller);
}

Core::OperationReturn WriteClearConfiguration::clear(Core::Device& device, BMICDevice& bmic) {
    Core::OperationReturn result = Schema::LogicalDrive::deleteLuns(device, bmic);
    // The settings are restored only once every logical drive is gone, so a refused delete
    // leaves the remaining drives behind their access list.
    if (result) result = WriteDeleteLogicalDrive::ResetDefaults(device.getDevicePtr());
    if (result) markArraysDeleted(device.getDevicePtr());
    return result;
}

Common::shared_ptr<Core::Filter> WriteClearConfiguration::pFilterImpl() const {
    return Core::makeVerdictFilter(clearable);
}

}  // namespace Operations
