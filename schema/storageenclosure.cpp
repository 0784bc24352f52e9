#include "schema/storageenclosure.h"

#include "common/conversion.h"

namespace Schema {

namespace SE = Interface::StorageMod::StorageEnclosure;

StorageEnclosure::StorageEnclosure(unsigned char box, const Common::string& serialNumber,
                                   const Common::string& uniqueIdentifierText, const unsigned char& nonDiskDriveNumber)
    : uniqueId(uniqueIdentifierText), nonDiskDrive(nonDiskDriveNumber) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, SE::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE));
    Receive(Core::Attribute(SE::ATTR_NAME_BOX, Conversion::toString(box)));
    Receive(Core::Attribute(SE::ATTR_NAME_SERIAL_NUMBER, serialNumber));
}

StorageEnclosure::StorageEnclosure(const StorageEnclosure& other)
    : KindBase(other),
      BMICForwardDevice(other),
      uniqueId(other.uniqueId),
      cageLocations(other.cageLocations),
      nonDiskDrive(other.nonDiskDrive) {}

StorageEnclosure::~StorageEnclosure() {}

bool StorageEnclosure::operator==(const Core::Device& other) const {
    const StorageEnclosure* enclosure = dynamic_cast<const StorageEnclosure*>(&other);
    return enclosure != 0 && enclosure->uniqueId == uniqueId;
}

void StorageEnclosure::UpdateWith(DevicePtr other) {
    const StorageEnclosure* fresh = dynamic_cast<const StorageEnclosure*>(other.get());
    if (fresh == 0) return;
    uniqueId = fresh->uniqueId;
    cageLocations = fresh->cageLocations;
    nonDiskDrive = fresh->nonDiskDrive;
}

Common::string StorageEnclosure::toStringImpl() const { return anchorKeyOf(*this) + ",SE:" + uniqueId; }

Core::OperationReturn StorageEnclosure::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorStorageEnclosure>(*this, visitor);
}

}  // namespace Schema
