// Begins a transaction on a controller's caches, or rolls the newest back.
#pragma once

#include "core/capability.h"
#include "core/namedoperation.h"
#include "modules/cachemod/cachemodnames.h"

namespace Operations {

// The second base supplies the publishing used to offer the transaction choices as an argument.
class WriteTransactionOptions
    : public Core::NamedOperation<Interface::CacheMod::ArrayController::OPERATION_WRITE_TRANSACTION_SETTINGS,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteTransactionOptions();
    ~WriteTransactionOptions() override;

    // Expects the option argument; without it the result names what is missing and no transaction
    // is touched.
    Core::OperationReturn visit(Core::Device& device) override;
    // The answer depends on the open transaction count, so ask again after each visit.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
