/*
 * Keeps an ordered device list and a count per device in step, so lists() needs one hash lookup;
 * receive() and clear() must change both.
 */
#include "core/deviceassociation.h"

#include "core/device.h"

namespace Core {

DeviceAssociation::DeviceAssociation(const Common::string& name) : m_name(name) {}

DeviceAssociation::~DeviceAssociation() {}

Common::string DeviceAssociation::name() const { return m_name; }

DeviceIterator DeviceAssociation::beginDevice() const { return m_devices.begin(); }

DeviceIterator DeviceAssociation::endDevice() const { return m_devices.end(); }

unsigned int DeviceAssociation::size() const { return m_devices.size(); }

bool DeviceAssociation::lists(const Device* device) const { return m_listed.count(device) != 0; }

// Accepts duplicates: the same device received twice has two entries and a count of 2.
bool DeviceAssociation::receive(Common::shared_ptr<Device> device) {
    m_devices.push_back(device);
    ++m_listed[device.get()];
    return true;
}

// Removes the first entry only. The count is erased at 0 because lists() tests for its presence.
DeviceIterator DeviceAssociation::clear(Common::shared_ptr<Device> device) {
    for (DeviceIterator it = m_devices.begin(); it != m_devices.end(); ++it) {
        if ((*it).get() != device.get()) continue;
        const auto listed = m_listed.find(device.get());
        if (--listed->second == 0) m_listed.erase(listed);
        return m_devices.erase(it);
    }
    return m_devices.end();
}

}  // namespace Core
