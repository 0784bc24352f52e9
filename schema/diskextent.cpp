/*
 * Represents a disk extent whose own data lives entirely in attributes: the constructor publishes
 * them, and comparison and key read them back. The key also depends on the extent's place in the
 * tree, because it begins with the key of the logical drive found above it.
 */
#include "schema/diskextent.h"

#include "common/conversion.h"
#include "core/devicefinder.h"

namespace Schema {

namespace DE = Interface::StorageMod::DiskExtent;

DiskExtent::DiskExtent(const unsigned int& number, const unsigned long long& offset, const unsigned long long& size,
                       const Common::string& mountPoint) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, DE::ATTR_VALUE_TYPE_DISK_EXTENT));
    Receive(Core::Attribute(DE::ATTR_NAME_DISK_EXTENT_NUMBER, Conversion::toString(number)));
    Receive(Core::Attribute(DE::ATTR_NAME_DISK_EXTENT_OFFSET, Conversion::toString(offset)));
    Receive(Core::Attribute(DE::ATTR_NAME_DISK_EXTENT_SIZE, Conversion::toString(size)));
    // The attribute is left out for an extent without a mount point, so its absence, not an empty
    // value, marks that case.
    if (!mountPoint.empty()) Receive(Core::Attribute(DE::ATTR_NAME_DISK_EXTENT_MOUNT_POINT, mountPoint));
}

DiskExtent::DiskExtent(const DiskExtent& other) : KindBase(other) {}

DiskExtent::~DiskExtent() {}

bool DiskExtent::operator==(const Core::Device& other) const {
    // Offset, size and mount point do not count, nor does the parent: extents with number 1 under
    // two different logical drives compare equal, so the result tells extents apart only within
    // one drive.
    return sameTypedNumber(*this, other, DE::ATTR_VALUE_TYPE_DISK_EXTENT, DE::ATTR_NAME_DISK_EXTENT_NUMBER);
}

Common::string DiskExtent::toStringImpl() const {
    Common::string logicalDriveKey;
    DevicePtr parent = pParent();
    if (parent.get() != 0) {
        // The search starts at the parent and goes up, so the logical drive need not be the direct
        // parent. With none found the key is just ",DE:" and the number.
        Core::DeviceFinder finder(parent);
        finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                                            Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE));
        DevicePtr logicalDrive = finder.find(Core::DeviceFinder::UP);
        if (logicalDrive.get() != 0) logicalDriveKey = logicalDrive->toString();
    }
    return logicalDriveKey + ",DE:" + getValueFor(DE::ATTR_NAME_DISK_EXTENT_NUMBER);
}

Core::OperationReturn DiskExtent::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorDiskExtent>(*this, visitor);
}

}  // namespace Schema
