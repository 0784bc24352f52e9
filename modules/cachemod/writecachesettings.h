// Switches the command cache: on the mod root the module, the virtual state
// and the default for new handles; on an array controller its own cache; on
// a storage system the caches of every controller below it.
#pragma once

#include "core/capability.h"
#include "core/namedoperation.h"
#include "modules/cachemod/cachemodnames.h"
#include "io/infomgr_abi.h"

namespace Operations {

class WriteCacheSettings
    : public Core::NamedOperation<Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteCacheSettings();
    ~WriteCacheSettings() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    Core::OperationReturn updatePolicy();
    Core::OperationReturn updateCacheState(IMHANDLE handle);
};

}  // namespace Operations
