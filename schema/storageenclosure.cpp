/*
 * Represents a drive enclosure whose identity is its unique identifier. Box and serial number are
 * published as attributes, while the identifier, the cage locations and the non-disk drive number
 * live in members that UpdateWith replaces from a newer reading.
 */
#include "schema/storageenclosure.h"

#include "common/conversion.h"

namespace Schema {

namespace SE = Interface::StorageMod::StorageEnclosure;

StorageEnclosure::StorageEnclosure(unsigned char box, const Common::string& serialNumber,
                                   const Common::string& uniqueIdentifierText, const unsigned char& nonDiskDriveNumber)
    : m_uniqueId(uniqueIdentifierText), m_nonDiskDrive(nonDiskDriveNumber) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, SE::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE));
    Receive(Core::Attribute(SE::ATTR_NAME_BOX, Conversion::toString(box)));
    Receive(Core::Attribute(SE::ATTR_NAME_SERIAL_NUMBER, serialNumber));
}

StorageEnclosure::StorageEnclosure(const StorageEnclosure& other)
    : KindBase(other),
      BMICForwardDevice(other),
      m_uniqueId(other.m_uniqueId),
      m_cageLocations(other.m_cageLocations),
      m_nonDiskDrive(other.m_nonDiskDrive) {}

StorageEnclosure::~StorageEnclosure() {}

bool StorageEnclosure::operator==(const Core::Device& other) const {
    const StorageEnclosure* enclosure = asKind<StorageEnclosure>(other);
    // Box and serial number play no part, so an enclosure that reports another box number still
    // compares equal.
    return enclosure != 0 && enclosure->m_uniqueId == m_uniqueId;
}

void StorageEnclosure::UpdateWith(DevicePtr other) {
    const StorageEnclosure* fresh = dynamic_cast<const StorageEnclosure*>(other.get());
    if (fresh == 0) return;
    // Equality and the key both use this member, so they follow the new reading from here on.
    m_uniqueId = fresh->m_uniqueId;
    // The list is replaced, not extended; otherwise each update would add the same locations
    // again.
    m_cageLocations = fresh->m_cageLocations;
    m_nonDiskDrive = fresh->m_nonDiskDrive;
}

Common::string StorageEnclosure::toStringImpl() const { return joinedKey({anchorKeyOf(*this), ",SE:", m_uniqueId}); }

Core::OperationReturn StorageEnclosure::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorStorageEnclosure>(*this, visitor);
}

}  // namespace Schema
