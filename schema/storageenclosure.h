// Schema::StorageEnclosure: one drive enclosure behind a controller or inside a storage system.
#pragma once

#include "common/ctllist.h"
#include "common/ctlpair.h"
#include "io/bmicforwarddevice.h"
#include "schema/kindframe.h"

namespace Schema {

// One drive enclosure (box) behind a controller or inside a storage system.
class StorageEnclosure
    : public KindBase<Core::DeviceComposite, StorageEnclosure, MAX_EMBEDDED_STORAGE_ENCLOSURE_OBJECTS>,
      public BMICForwardDevice {
public:
    typedef Common::pair<unsigned char, unsigned char> CageLocation;  // bus, target
    typedef Common::list<CageLocation, Common::DefaultAllocator> CageLocationList;

    // Only the box and the serial number become attributes; the other two values are reachable
    // through their accessors alone.
    StorageEnclosure(unsigned char box, const Common::string& serialNumber, const Common::string& uniqueIdentifier,
                     const unsigned char& nonDiskDriveNumber);
    StorageEnclosure(const StorageEnclosure& other);
    ~StorageEnclosure() override;

    bool operator==(const Core::Device& other) const override;
    void UpdateWith(DevicePtr other) override;

    // Appends without looking for duplicates, so a location added twice is listed twice, in the
    // order of the calls.
    void AddDriveCageLocation(const CageLocation& location) { m_cageLocations.push_back(location); }
    // Returned by value, so adding to the result does not add to the enclosure.
    CageLocationList driveCageLocationList() const { return m_cageLocations; }
    Common::string uniqueIdentifier() const { return m_uniqueId; }
    unsigned char nonDiskDriveNumber() const { return m_nonDiskDrive; }

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    // Decides equality and forms the last part of the key.
    Common::string m_uniqueId;
    // Empty after construction and filled one location at a time; an update swaps in the other
    // enclosure's whole list.
    CageLocationList m_cageLocations;
    // Not part of equality, so two readings that differ only here are the same enclosure.
    unsigned char m_nonDiskDrive;
};

}  // namespace Schema
