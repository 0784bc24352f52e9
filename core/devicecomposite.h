// Core::DeviceComposite: a device that holds child devices.
#pragma once

#include "core/device.h"

namespace Core {

// A device that holds child devices, in the order of adoption.
class DeviceComposite : public Device {
public:
    DeviceComposite();
    DeviceComposite(const DeviceComposite& other);
    virtual ~DeviceComposite();

    virtual DeviceIterator beginChild() const;
    virtual DeviceIterator endChild() const;
    bool isInvariant() const;

protected:
    virtual bool addChildImpl(Common::shared_ptr<Device> child);
    virtual DeviceIterator removeChildImpl(Common::shared_ptr<Device> child);

private:
    mutable DeviceList m_children;
};

}  // namespace Core
