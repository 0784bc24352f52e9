/*
 * Decides whether a cache operation is open to a device: each step returns null to let it through
 * or a reason text for refusing it. The steps keep no state of their own and ask the device's
 * attributes or the library afresh on each call.
 */
#include "modules/cachemod/cachemodfiltersteps.h"

#include "core/kelmmod.h"
#include "modules/cachemod/cachemoddevice.h"
#include "modules/cachemod/cachemodnames.h"
#include "schema/storagemodnames.h"

namespace Operations {
namespace CacheModFilterSteps {

namespace Reason = Interface::CacheMod::UnavailableOperationReason;

const char* remoteReason(const Core::Device& device) {
    namespace AC = Interface::StorageMod::ArrayController;
    if (device.getValueFor(AC::ATTR_NAME_LOCATION) == AC::ATTR_VALUE_LOCATION_REMOTE)
        return Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
    return 0;
}

const char* kindReason(const Core::Device& device, bool modRootAllowed) {
    if (isControllerOrStorageSystem(device) || (modRootAllowed && isModRoot(device))) return 0;
    return Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
}

const char* moduleOffReason() {
    // Anything but a clear on counts as off.
    if (currentCachePolicy().cacheModule == InfoMgr::kCacheOn) return 0;
    return Reason::ATTR_VALUE_UNAVAILABLE_REASON_CACHEMOD_DISABLED;
}

const char* notYetCachedReason(Core::Device& device) {
    _INFOMGR_DEVICE_CACHE_STATE state;
    // Only the result code decides; the answer itself is dropped.
    if (queryDeviceCacheState(cacheHandleOf(device), state) == 0) return 0;
    return Reason::ATTR_VALUE_UNAVAILABLE_REASON_DEVICE_NOT_YET_CACHED;
}

}  // namespace CacheModFilterSteps
}  // namespace Operations
