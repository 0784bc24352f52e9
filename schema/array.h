#ifndef KDX_SCHEMA_ARRAY_H
#define KDX_SCHEMA_ARRAY_H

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

    unsigned short arrayNumber() const { return number; }
    const LogicalDriveMap& logicalDriveMap() const { return logicalDrives; }
    const PhysicalDriveMap& dataDriveList() const { return dataDrives; }
    const PhysicalDriveMap& transientDataDriveList() const { return transientDataDrives; }
    const PhysicalDriveMap& spareDriveList() const { return spareDrives; }
    const PhysicalDriveMap& activeSpareList() const { return activeSpares; }
    const PhysicalDriveMap& failedDriveList() const { return failedDrives; }
    void SpareDriveListIs(const PhysicalDriveMap& spares) { spareDrives = spares; }
    void RemoveLogicalDriveNumber(unsigned short n) { logicalDrives.reset(n); }
    void isDeleted(bool value) { deleted = value; }
    bool isDeleted() const { return deleted; }

    static Common::string driveTypeMixing(const unsigned char& code);

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    unsigned short number;
    LogicalDriveMap logicalDrives;
    PhysicalDriveMap dataDrives;
    PhysicalDriveMap transientDataDrives;
    PhysicalDriveMap spareDrives;
    PhysicalDriveMap activeSpares;
    PhysicalDriveMap failedDrives;
    bool deleted;
};

}  // namespace Schema

#endif
