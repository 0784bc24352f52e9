#include "schema/drivecage.h"

#include "common/conversion.h"

namespace Schema {

namespace DC = Interface::StorageMod::DriveCage;

DriveCage::DriveCage(unsigned char busNumber, unsigned char targetNumber, const Common::string& port,
                     const PhysicalDriveMap& installed)
    : bus(busNumber), target(targetNumber), portName(port), installedDrives(installed) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, DC::ATTR_VALUE_TYPE_DRIVE_CAGE));
    Receive(Core::Attribute(DC::ATTR_NAME_PORT, portName));
}

DriveCage::DriveCage(const DriveCage& other)
    : KindBase(other),
      BMICForwardDevice(other),
      bus(other.bus),
      target(other.target),
      portName(other.portName),
      installedDrives(other.installedDrives) {}

DriveCage::~DriveCage() {}

bool DriveCage::operator==(const Core::Device& other) const {
    const DriveCage* cage = dynamic_cast<const DriveCage*>(&other);
    return cage != 0 && cage->bus == bus && cage->target == target && cage->portName == portName;
}

void DriveCage::UpdateWith(DevicePtr other) {
    const DriveCage* fresh = dynamic_cast<const DriveCage*>(other.get());
    if (fresh == 0) return;
    bus = fresh->bus;
    portName = fresh->portName;
    installedDrives = fresh->installedDrives;
}

Common::string DriveCage::toStringImpl() const {
    return anchorKeyOf(*this) + ",DC:" + Conversion::toString(bus) + Conversion::toString(target) + portName;
}

Core::OperationReturn DriveCage::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorDriveCage>(*this, visitor);
}

}  // namespace Schema
