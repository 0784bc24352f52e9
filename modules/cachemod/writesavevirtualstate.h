#pragma once

#include "core/deviceoperation.h"

namespace Operations {

// Sends the writes staged for a controller's handle.
class WriteSaveVirtualState : public Core::DeviceOperation {
public:
    WriteSaveVirtualState();
    ~WriteSaveVirtualState() override;

    Core::OperationReturn visit(Core::Device& device) override;

protected:
    Common::string nameImpl() const override;
    EnOperationType eTypeImpl() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
