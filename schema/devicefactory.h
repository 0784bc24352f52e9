// Schema::DeviceFactory: the single root of the device tree.
#pragma once

#include "common/ctlsharedptr.h"
#include "core/device.h"

namespace Core {

// Hands out the single root of the device tree, creating and refreshing it
// on first use.
class DeviceFactory {
public:
    virtual Common::shared_ptr<Device> pRoot() const;
    virtual ~DeviceFactory() {}
};

}  // namespace Core
