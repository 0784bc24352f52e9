/*
 * Saves or restores caches through a file whose name comes as an argument. The filter settles
 * whether the device is available, getCapabilityPtr publishes the file name argument, and visit
 * reads it and picks the library call by device kind. visit does not repeat the filter's checks,
 * so the filter has to be consulted before it.
 */
#include "modules/cachemod/writecacheserialization.h"

#include "core/argumentproblem.h"
#include "core/kelmmod.h"
#include "modules/cachemod/cachemodcapabilities.h"
#include "modules/cachemod/cachemoddevice.h"
#include "modules/cachemod/cachemodfiltersteps.h"
#include "modules/cachemod/cachemodnames.h"
#include "io/infomgr_binding.h"

namespace Operations {

namespace ACNames = Interface::CacheMod::ArrayController;
using namespace Interface::KELMMod::OperationReturn;

WriteCacheSerialization::WriteCacheSerialization() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteCacheSerialization::~WriteCacheSerialization() {}

Common::shared_ptr<Core::Filter> WriteCacheSerialization::pFilterImpl() const {
    // Unlike the settings, the mod root too needs the module on.
    return Core::makeFilter([](Core::Device& device) {
        using namespace CacheModFilterSteps;
        // The mod root skips the cached-handle step because its branch in visit passes no handle,
        // only the file name.
        return Core::firstReason([&] { return remoteReason(device); }, [&] { return kindReason(device, true); },
                                 [] { return moduleOffReason(); },
                                 [&] { return isModRoot(device) ? nullptr : notYetCachedReason(device); });
    });
}

Core::OperationReturn WriteCacheSerialization::visit(Core::Device& device) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // Checked before the value is read, so a missing name is reported by argument and neither
    // library call is made.
    if (!hasArgument(ACNames::ATTR_NAME_FILE_NAME)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, ACNames::ATTR_NAME_FILE_NAME, result);
        return result;
    }
    const Common::string fileName = getArgValue(ACNames::ATTR_NAME_FILE_NAME);
    const IMSTATUS status = isModRoot(device) ? InfoMgrRestoreCache(fileName.c_str())
                                              : InfoMgrSaveCache(cacheHandleOf(device), fileName.c_str());
    // Any nonzero status becomes the same plain failure; the status value itself is not passed on.
    if (status != 0) result = Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE);
    return result;
}

Common::shared_ptr<Core::Capability> WriteCacheSerialization::getCapabilityPtr(Common::shared_ptr<Core::Device>) {
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> file = openStringClass(ACNames::ATTR_NAME_FILE_NAME);
    // Built from the inside out: the value goes under the argument, then the argument under the
    // root.
    CapabilityPublisher::Publish(*file, instance("", true, false));
    CapabilityPublisher::Publish(*root, file);
    return root;
}

}  // namespace Operations
