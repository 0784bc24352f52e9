/*
 * Keeps a drive cage's address and installed positions in fields and publishes only its type and
 * port as attributes. Identity is therefore decided on the fields, while the key places them
 * behind that of the nearest storage system or controller.
 */
#include "schema/drivecage.h"

#include "common/conversion.h"

namespace Schema {

namespace DC = Interface::StorageMod::DriveCage;

DriveCage::DriveCage(unsigned char busNumber, unsigned char targetNumber, const Common::string& port,
                     const PhysicalDriveMap& installed)
    : m_bus(busNumber), m_target(targetNumber), m_portName(port), m_installedDrives(installed) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, DC::ATTR_VALUE_TYPE_DRIVE_CAGE));
    Receive(Core::Attribute(DC::ATTR_NAME_PORT, m_portName));
}

DriveCage::DriveCage(const DriveCage& other)
    : KindBase(other),
      BMICForwardDevice(other),
      m_bus(other.m_bus),
      m_target(other.m_target),
      m_portName(other.m_portName),
      m_installedDrives(other.m_installedDrives) {}

DriveCage::~DriveCage() {}

bool DriveCage::operator==(const Core::Device& other) const {
    const DriveCage* cage = dynamic_cast<const DriveCage*>(&other);
    // The installed drives are left out, so a cage still matches itself after a drive was added or
    // pulled, and UpdateWith can bring in the new map.
    return cage != 0 && cage->m_bus == m_bus && cage->m_target == m_target && cage->m_portName == m_portName;
}

void DriveCage::UpdateWith(DevicePtr other) {
    // The cast gives null for an empty pointer as well as for another kind of device; either way
    // the cage stays as it was.
    const DriveCage* fresh = dynamic_cast<const DriveCage*>(other.get());
    if (fresh == 0) return;
    m_bus = fresh->m_bus;
    m_portName = fresh->m_portName;
    m_installedDrives = fresh->m_installedDrives;
}

Common::string DriveCage::toStringImpl() const {
    // The pieces only borrow their text. The temporary strings live until the end of this full
    // expression, by which time joinedKey has copied them.
    return joinedKey(
        {anchorKeyOf(*this), ",DC:", Conversion::toString(m_bus), Conversion::toString(m_target), m_portName});
}

Core::OperationReturn DriveCage::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorDriveCage>(*this, visitor);
}

}  // namespace Schema
