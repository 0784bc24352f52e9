#pragma once

#include "core/capability.h"
#include "core/deviceoperation.h"

namespace Operations {

// Saves a device's caches to a file, or on the mod root restores them from
// one. The library offers neither, so with its file name given it fails.
class WriteCacheSerialization : public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteCacheSerialization();
    ~WriteCacheSerialization() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::string nameImpl() const override;
    EnOperationType eTypeImpl() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
