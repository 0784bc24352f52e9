// The delete command's functor: clears a controller's (or its storage system's) configuration,
// or deletes an array or a logical drive, whichever the device offers.
#pragma once

#include "cli/commands/performop.h"

class CDeleteOp : public CPerformOp {
public:
    explicit CDeleteOp(std::ostream* out);
    bool getDeviceOp(DevicePtr device, OperationPtr& operation) override;
    CChanges completedBeforeFailure(const Core::OperationReturn& result) const override;
    bool isInvariant() const { return true; }
};
