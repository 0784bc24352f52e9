// Core::VisitorDevice: the visitor through which a perform reaches the visit of a device's kind.
#pragma once

#include "core/operationreturn.h"

namespace Core {

class Device;

// The visitor through which a perform reaches the visit of the device's kind.
class VisitorDevice {
public:
    virtual ~VisitorDevice();
    // Lets the device's kind dispatch to the kind-specific visit.
    virtual OperationReturn visit(Device& device);
};

}  // namespace Core
