// Hands out the array model of an array device and keeps each one handed out in a
// process-wide cache until the operation that asked for it disposes of it.
#pragma once

#include "common/ctlmap.h"
#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "common/defaultallocator.h"
#include "core/device.h"
#include "operations/transformation/virtualarray.h"

namespace Operations {

// Stateless but for the class's cache, which has no lock: operations run on one thread.
class VirtualArrayFactory {
public:
    typedef Common::map<Common::string, Common::shared_ptr<VirtualArray>, Common::DefaultAllocator> ModelMap;

    VirtualArrayFactory() {}
    ~VirtualArrayFactory() {}

    // The cached model of this very device object, or else a fresh one, cached. A fresh
    // model is built every time; a cached one keeps whatever was done to it.
    Common::shared_ptr<VirtualArray> getVirtualArray(Common::shared_ptr<Core::Device> array);
    // Drops the model from the cache; the caller's pointer still holds it.
    void dispose(Common::shared_ptr<VirtualArray>& model);
    // Drops every cached model that holds no device.
    void disposeOldVirtualArrays();

private:
    static ModelMap sm_VirtualArrayPtrMap;
};

}  // namespace Operations
