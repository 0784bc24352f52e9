// Saves a device's caches to a file, or on the mod root restores them from
// one. The library offers neither, so with its file name given it fails.
#pragma once

#include "core/capability.h"
#include "core/namedoperation.h"
#include "modules/cachemod/cachemodnames.h"

namespace Operations {

class WriteCacheSerialization
    : public Core::NamedOperation<Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SERIALIZATION,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteCacheSerialization();
    ~WriteCacheSerialization() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
