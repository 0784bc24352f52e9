// Sends the writes staged for a controller's handle.
#pragma once

#include "core/namedoperation.h"
#include "modules/cachemod/cachemodnames.h"

namespace Operations {

// Has no CapabilityPublisher base, unlike its sibling operations, because it takes no arguments.
class WriteSaveVirtualState
    : public Core::NamedOperation<Interface::CacheMod::ArrayController::OPERATION_WRITE_SAVE_VIRTUAL_STATE,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteSaveVirtualState();
    ~WriteSaveVirtualState() override;

    // Needs only the device's cache handle; whether anything is staged is the filter's question,
    // not asked again here.
    Core::OperationReturn visit(Core::Device& device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
