// Deep copies of device subtrees for the event pollers.
#pragma once

#include "core/device.h"

namespace Core {

// Takes deep copies of device subtrees for the event pollers.
class CloneConsumer {
public:
    virtual ~CloneConsumer() {}
    static Common::shared_ptr<Device> cloneFor(Common::shared_ptr<Device> device) { return device->clone(); }
};

}  // namespace Core
