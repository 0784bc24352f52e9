/*
 * Keeps one model per device object, so that successive requests for a device work on the same
 * pending changes. The key comes from a model, so each request builds one before it can look in
 * the cache.
 */
#include "operations/transformation/virtualarrayfactory.h"

#include "common/ctllist.h"

namespace Operations {

VirtualArrayFactory::ModelMap VirtualArrayFactory::sm_VirtualArrayPtrMap;

Common::shared_ptr<VirtualArray> VirtualArrayFactory::getVirtualArray(Common::shared_ptr<Core::Device> array) {
    disposeOldVirtualArrays();
    Common::shared_ptr<VirtualArray> fresh(new VirtualArray(array));
    const Common::string key = fresh->signature();
    // A cached model wins, with its changes, and the fresh one is dropped.
    if (sm_VirtualArrayPtrMap.find(key) == sm_VirtualArrayPtrMap.end())
        sm_VirtualArrayPtrMap.insert(ModelMap::value_type(key, fresh));
    return sm_VirtualArrayPtrMap[key];
}

void VirtualArrayFactory::dispose(Common::shared_ptr<VirtualArray>& model) {
    if (model.get() == 0) return;
    // Erases by key, so whichever model is cached for that device goes, even if it is another
    // object.
    sm_VirtualArrayPtrMap.erase(model->signature());
}

void VirtualArrayFactory::disposeOldVirtualArrays() {
    // Collected first, erased after: the walk never meets an erased entry.
    Common::list<Common::string, Common::DefaultAllocator> stale;
    for (ModelMap::iterator it = sm_VirtualArrayPtrMap.begin(); it != sm_VirtualArrayPtrMap.end(); ++it)
        if (!it->second->hasValidDevicePtr()) stale.push_back(it->first);
    for (Common::list<Common::string, Common::DefaultAllocator>::iterator it = stale.begin(); it != stale.end(); ++it)
        sm_VirtualArrayPtrMap.erase(*it);
}

}  // namespace Operations
