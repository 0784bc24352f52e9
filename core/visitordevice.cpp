/*
 * Passes the visitor to the device's own performImpl and returns that result unchanged.
 */
#include "core/visitordevice.h"

#include "core/device.h"

namespace Core {

VisitorDevice::~VisitorDevice() {}

OperationReturn VisitorDevice::visit(Device& device) {
    OperationSource& source = device;
    return source.performImpl(*this);
}

}  // namespace Core
