/*
 * Sends the staged writes of one device handle, and offers this only when there is something to
 * send. Most of the work is in the filter, which asks the cache layer about the policy and the
 * staged count; visit then makes a single commit call with no arguments to check.
 */
#include "modules/cachemod/writesavevirtualstate.h"

#include "core/kelmmod.h"
#include "modules/cachemod/cachemoddevice.h"
#include "modules/cachemod/cachemodfiltersteps.h"
#include "modules/cachemod/cachemodnames.h"
#include "io/transaction_entries.h"

namespace Operations {

using namespace Interface::KELMMod::OperationReturn;

WriteSaveVirtualState::WriteSaveVirtualState() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteSaveVirtualState::~WriteSaveVirtualState() {}

Common::shared_ptr<Core::Filter> WriteSaveVirtualState::pFilterImpl() const {
    // Offered only while there are staged writes to send.
    return Core::makeFilter([](Core::Device& device) {
        using namespace CacheModFilterSteps;
        namespace Reason = Interface::CacheMod::UnavailableOperationReason;
        // The general checks are listed ahead of the two that query the cache layer, so a module
        // that is off is named as the reason before an empty virtual state.
        return Core::firstReason([&] { return remoteReason(device); }, [&] { return kindReason(device, false); },
                                 [] { return moduleOffReason(); }, [&] { return notYetCachedReason(device); },
                                 []() -> const char* {
                                     // Virtual state is a module-wide switch, so this step looks
                                     // at the policy and not at the device.
                                     return currentCachePolicy().virtualState != InfoMgr::kCacheOn
                                                ? Reason::ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_DISABLED
                                                : nullptr;
                                 },
                                 [&]() -> const char* {
                                     uint16_t staged = 0;
                                     // A failed query and a count of zero give the same reason.
                                     // Status 0 with 3 staged passes; a nonzero status does not,
                                     // whatever the count.
                                     return InfoMgrHasUncommittedChanges(cacheHandleOf(device), &staged) != 0 ||
                                                    staged == 0
                                                ? Reason::ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_CACHE_EMPTY
                                                : nullptr;
                                 });
    });
}

Core::OperationReturn WriteSaveVirtualState::visit(Core::Device& device) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // Any nonzero status is reported as a plain failure.
    if (InfoMgrCommitUnsavedState(cacheHandleOf(device)) != 0)
        result = Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE);
    return result;
}

}  // namespace Operations
