/*
 * Answers what the cache operations need to know of a device and of the command cache. Kinds are
 * judged by the device's type attribute, the handle by a cast to the adapter class, and cache
 * questions go to the library in structures filled with query values.
 */
#include "modules/cachemod/cachemoddevice.h"

#include "core/kelmmod.h"
#include "io/concretebmicdevice.h"
#include "schema/storagemodnames.h"

namespace Operations {

bool isDeviceOfType(const Core::Device& device, const char* type) {
    return device.getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) == type;
}

bool isModRoot(const Core::Device& device) {
    return isDeviceOfType(device, Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT);
}

bool isControllerOrStorageSystem(const Core::Device& device) {
    return isDeviceOfType(device, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) ||
           isDeviceOfType(device, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
}

IMHANDLE cacheHandleOf(Core::Device& device) {
    // The cast gives null for a device of another class, which has no handle to offer.
    ConcreteBMICDevice* adapter = dynamic_cast<ConcreteBMICDevice*>(&device);
    return adapter != 0 ? adapter->handle() : 0;
}

_INFOMGR_CACHE_POLICY currentCachePolicy() {
    // A query value in each switch asks for its state without setting it.
    _INFOMGR_CACHE_POLICY policy = {InfoMgr::kCacheQuery, InfoMgr::kCacheQuery, InfoMgr::kCacheQuery,
                                    InfoMgr::kCacheQuery};
    InfoMgrCachePolicy(&policy);
    return policy;
}

IMSTATUS queryDeviceCacheState(IMHANDLE handle, _INFOMGR_DEVICE_CACHE_STATE& answer) {
    answer.handle = handle;
    answer.state = InfoMgr::kCacheQuery;
    answer.inherited = InfoMgr::kCacheQuery;
    answer.contents = InfoMgr::kCacheQuery;
    return InfoMgrCacheState(&answer);
}

}  // namespace Operations
