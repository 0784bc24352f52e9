// Schema::Array: one array of a controller, identified by its data drives.
#pragma once

#include "io/bmicforwarddevice.h"
#include "commands/drivemap.h"
#include "schema/kindframe.h"

namespace Schema {

// One array of a controller. Its identity is its set of data drives, so an
// array that the controller renumbered keeps its place in the tree.
class Array : public KindBase<Core::DeviceComposite, Array, MAX_EMBEDDED_ARRAY_OBJECTS>, public BMICForwardDevice {
public:
    Array(unsigned short arrayNumber, const LogicalDriveMap& logicalDrives, const PhysicalDriveMap& dataDrives,
          const PhysicalDriveMap& transientDataDrives, const PhysicalDriveMap& spareDrives,
          const PhysicalDriveMap& activeSpares, const PhysicalDriveMap& failedDrives);
    Array(const Array& other);
    ~Array() override;

    bool operator==(const Core::Device& other) const override;
    void UpdateWith(DevicePtr other) override;

    unsigned short arrayNumber() const { return m_number; }
    const LogicalDriveMap& logicalDriveMap() const { return m_logicalDrives; }
    const PhysicalDriveMap& dataDriveList() const { return m_dataDrives; }
    const PhysicalDriveMap& transientDataDriveList() const { return m_transientDataDrives; }
    const PhysicalDriveMap& spareDriveList() const { return m_spareDrives; }
    const PhysicalDriveMap& activeSpareList() const { return m_activeSpares; }
    const PhysicalDriveMap& failedDriveList() const { return m_failedDrives; }
    void SpareDriveListIs(const PhysicalDriveMap& spares) { m_spareDrives = spares; }
    void RemoveLogicalDriveNumber(unsigned short n) { m_logicalDrives.reset(n); }
    void isDeleted(bool value) { m_deleted = value; }
    bool isDeleted() const { return m_deleted; }
    // The controller keeps an array only as the records of its logical drives: an array without
    // any (made by a command and not yet given one, or left without them) is the tree's alone.
    bool onlyInTree() const { return m_logicalDrives.count() == 0; }

    static Common::string driveTypeMixing(const unsigned char& code);

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    unsigned short m_number;
    LogicalDriveMap m_logicalDrives;
    PhysicalDriveMap m_dataDrives;
    PhysicalDriveMap m_transientDataDrives;
    PhysicalDriveMap m_spareDrives;
    PhysicalDriveMap m_activeSpares;
    PhysicalDriveMap m_failedDrives;
    bool m_deleted;
};

}  // namespace Schema
