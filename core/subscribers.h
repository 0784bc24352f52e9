// The subscriber interfaces that receive devices and associations.
#pragma once

#include "core/devicelists.h"

namespace Core {

// Receives and releases devices (a parent its children, an association its members).
class DeviceSubscriber {
public:
    virtual ~DeviceSubscriber() {}
    virtual bool receive(Common::shared_ptr<Device> device) = 0;
    virtual DeviceIterator clear(Common::shared_ptr<Device> device) = 0;
};

// Receives and releases the associations of a device.
class DeviceAssociationSubscriber {
public:
    virtual ~DeviceAssociationSubscriber() {}
    virtual bool receive(Common::shared_ptr<DeviceAssociation> association) = 0;
    virtual AssociationIterator clear(Common::shared_ptr<DeviceAssociation> association) = 0;
};

}  // namespace Core
