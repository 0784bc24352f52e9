#pragma once

#include "core/capability.h"
#include "core/deviceoperation.h"

namespace Operations {

// Begins a transaction on a controller's caches, or rolls the newest back.
class WriteTransactionOptions : public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteTransactionOptions();
    ~WriteTransactionOptions() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::string nameImpl() const override;
    EnOperationType eTypeImpl() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
