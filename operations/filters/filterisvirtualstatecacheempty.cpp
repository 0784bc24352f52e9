/*
 * Holds an operation back while configuration writes are staged but not committed. applyImpl
 * rejects an empty device, finds the storage unit and keeps one answer for it; unitVerdict gets
 * that answer by asking InfoMgrHasUncommittedChanges with the unit's handle.
 */
#include "operations/filters/filterisvirtualstatecacheempty.h"

#include "core/device.h"
#include "core/typesearch.h"
#include "io/concretebmicdevice.h"
#include "io/transaction_entries.h"
#include "modules/cachemod/cachemodnames.h"
#include "storage/finders/controller_finders.h"

FilterIsVirtualStateCacheEmpty::FilterIsVirtualStateCacheEmpty() {}

FilterIsVirtualStateCacheEmpty::~FilterIsVirtualStateCacheEmpty() {}

namespace {

Core::FilterReturn unitVerdict(const Core::Device* unit) {
    Core::FilterReturn verdict;
    // Nothing can be staged for a device outside every storage unit.
    const ConcreteBMICDevice* controller = dynamic_cast<const ConcreteBMICDevice*>(unit);
    // The cast gives null both for a null unit and for one of another type, so both pass.
    if (controller == 0) return verdict;
    uint16_t staged = 0;
    // `staged` counts when the call returns 0: a return of 0 with 3 staged refuses, while a
    // nonzero return passes whatever `staged` holds.
    if (InfoMgrHasUncommittedChanges(controller->handle(), &staged) == 0 && staged != 0)
        verdict = Interface::CacheMod::UnavailableOperationReason::
            ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_HAS_UNSAVED_COMMANDS;
    return verdict;
}

}  // namespace

// Nothing is staged while write operations are registered: the unit's answer serves the pass.
Core::FilterReturn FilterIsVirtualStateCacheEmpty::applyImpl(Common::shared_ptr<Core::Device> device) const {
    Core::FilterReturn verdict;
    if (device.get() == 0) return verdict = false;
    const Core::Device* unit = storageSystemFinder(device).get();
    return Core::TypeSearch::kept<Core::FilterReturn>(unit, "virtual state verdict", [&] { return unitVerdict(unit); });
}
