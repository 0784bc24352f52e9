// Core::DeviceAssociation: a named list of devices held by one device.
#pragma once

#include <unordered_map>

#include "common/ctlstring.h"
#include "common/localstaticallocator.h"
#include "core/subscribers.h"

namespace Core {

const int MAX_ASSOCIATIONS = 1000;

// A named list of devices held by one device. It holds its members, so a
// member stays alive while an association lists it.
class DeviceAssociation : public DeviceSubscriber,
                          public Common::LocalStaticAllocator<DeviceAssociation, MAX_ASSOCIATIONS, 8> {
public:
    explicit DeviceAssociation(const Common::string& name);
    virtual ~DeviceAssociation();

    Common::string name() const;
    DeviceIterator beginDevice() const;
    DeviceIterator endDevice() const;
    unsigned int size() const;
    // True when the association lists the device.
    bool lists(const Device* device) const;

    virtual bool receive(Common::shared_ptr<Device> device);
    virtual DeviceIterator clear(Common::shared_ptr<Device> device);

private:
    const Common::string m_name;
    mutable DeviceList m_devices;
    // How often each device is listed, so that a member is found without walking the list.
    std::unordered_map<const Device*, unsigned int> m_listed;
};

}  // namespace Core
