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

WriteCacheSerialization::WriteCacheSerialization() : Core::DeviceOperation(TYPE_MODIFIER_ALL) {}

WriteCacheSerialization::~WriteCacheSerialization() {}

Common::string WriteCacheSerialization::nameImpl() const { return ACNames::OPERATION_WRITE_CACHE_SERIALIZATION; }

Core::DeviceOperation::EnOperationType WriteCacheSerialization::eTypeImpl() const { return TYPE_WRITE; }

Common::shared_ptr<Core::Filter> WriteCacheSerialization::pFilterImpl() const {
    // Unlike the settings, the mod root too needs the module on.
    class WriteCacheSerializationFilter : public Core::Filter {
    protected:
        Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override {
            using namespace CacheModFilterSteps;
            const char* reason = remoteReason(*device);
            if (reason == 0) reason = kindReason(*device, true);
            if (reason == 0) reason = moduleOffReason();
            if (reason == 0 && !isModRoot(*device)) reason = notYetCachedReason(*device);
            return reason != 0 ? Core::FilterReturn(reason) : Core::FilterReturn();
        }
    };
    return Common::shared_ptr<Core::Filter>(new WriteCacheSerializationFilter());
}

Core::OperationReturn WriteCacheSerialization::visit(Core::Device& device) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(ACNames::ATTR_NAME_FILE_NAME)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, ACNames::ATTR_NAME_FILE_NAME, result);
        return result;
    }
    const Common::string fileName = getArgValue(ACNames::ATTR_NAME_FILE_NAME);
    const IMSTATUS status = isModRoot(device) ? InfoMgrRestoreCache(fileName.c_str())
                                              : InfoMgrSaveCache(cacheHandleOf(device), fileName.c_str());
    if (status != 0) result = Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE);
    return result;
}

Common::shared_ptr<Core::Capability> WriteCacheSerialization::getCapabilityPtr(Common::shared_ptr<Core::Device>) {
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> file = openStringClass(ACNames::ATTR_NAME_FILE_NAME);
    CapabilityPublisher::Publish(*file, instance("", true, false));
    CapabilityPublisher::Publish(*root, file);
    return root;
}

}  // namespace Operations
