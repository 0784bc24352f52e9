#include "modules/cachemod/writesavevirtualstate.h"

#include "core/kelmmod.h"
#include "modules/cachemod/cachemoddevice.h"
#include "modules/cachemod/cachemodfiltersteps.h"
#include "modules/cachemod/cachemodnames.h"
#include "io/transaction_entries.h"

namespace Operations {

using namespace Interface::KELMMod::OperationReturn;

WriteSaveVirtualState::WriteSaveVirtualState() : Core::DeviceOperation(TYPE_MODIFIER_ALL) {}

WriteSaveVirtualState::~WriteSaveVirtualState() {}

Common::string WriteSaveVirtualState::nameImpl() const {
    return Interface::CacheMod::ArrayController::OPERATION_WRITE_SAVE_VIRTUAL_STATE;
}

Core::DeviceOperation::EnOperationType WriteSaveVirtualState::eTypeImpl() const { return TYPE_WRITE; }

Common::shared_ptr<Core::Filter> WriteSaveVirtualState::pFilterImpl() const {
    // Offered only while there are staged writes to send.
    class WriteSaveVirtualStateFilter : public Core::Filter {
    protected:
        Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override {
            using namespace CacheModFilterSteps;
            namespace Reason = Interface::CacheMod::UnavailableOperationReason;
            const char* reason = remoteReason(*device);
            if (reason == 0) reason = kindReason(*device, false);
            if (reason == 0) reason = moduleOffReason();
            if (reason == 0) reason = notYetCachedReason(*device);
            if (reason == 0 && currentCachePolicy().virtualState != InfoMgr::kCacheOn)
                reason = Reason::ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_DISABLED;
            if (reason == 0) {
                uint16_t staged = 0;
                if (InfoMgrHasUncommittedChanges(cacheHandleOf(*device), &staged) != 0 || staged == 0)
                    reason = Reason::ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_CACHE_EMPTY;
            }
            return reason != 0 ? Core::FilterReturn(reason) : Core::FilterReturn();
        }
    };
    return Common::shared_ptr<Core::Filter>(new WriteSaveVirtualStateFilter());
}

Core::OperationReturn WriteSaveVirtualState::visit(Core::Device& device) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    if (InfoMgrCommitUnsavedState(cacheHandleOf(device)) != 0)
        result = Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE);
    return result;
}

}  // namespace Operations
