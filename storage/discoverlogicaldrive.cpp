#include "storage/discoverlogicaldrive.h"

#include "io/concretebmicdevice.h"
#include "io/logicaldriveiterator.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;

void revokeHostAccess(Core::Device& drive) {
    Core::AttributePublisher::Revoke(drive, LD::ATTR_NAME_DRIVE_IN_USE_BY_OS);
    Core::AttributePublisher::Revoke(drive, LD::ATTR_NAME_DRIVE_ACCESS_NAME);
}

// A drive whose host access was not read carries no in-use flag and no name, nor keeps an earlier
// reading's: whether the host uses it is not known, and without the flag it is taken as in use,
// so nothing deletes or erases it.
void forgetHostAccess(Core::Device& array, Core::Device& drive) {
    revokeHostAccess(drive);
    for (Core::DeviceIterator it = array.beginChild(); it != array.endChild(); ++it)
        if (**it == drive) revokeHostAccess(**it);
}

}  // namespace

DiscoverLogicalDrive::DiscoverLogicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverLogicalDrive::~DiscoverLogicalDrive() {}

Core::OperationReturn DiscoverLogicalDrive::visit(Schema::Array& array) {
    const Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    const DiscoverySupport::DevicePtr unit = storageSystemFinder(array.pParent());
    const ConcreteBMICDevice* controller = dynamic_cast<const ConcreteBMICDevice*>(unit.get());
    if (controller == nullptr) return result;
    const Common::shared_ptr<LogicalDriveIterator> volumes = LogicalDriveIterator::keptFor(controller->handle());
    for (IMHANDLE handle : volumes->numbered(array.logicalDriveMap())) {
        const DiscoverySupport::DevicePtr drive(new Schema::LogicalDrive(volumes->getLogicalDriveNumber(handle), handle,
                                                                         volumes->isLogicalDriveInUse(handle),
                                                                         volumes->getDriveAccessName(handle)));
        if (!volumes->hostAccessRead(handle)) forgetHostAccess(array, *drive);
        publish(array, drive);
    }
    // A drive the controller reports that the library's listing left out for a failed read is
    // listed with what the controller's reads give. It has no handle, so neither its host access
    // nor its disk extents are known.
    for (uint16_t number : volumes->leftOut(array.logicalDriveMap())) {
        const DiscoverySupport::DevicePtr drive(new Schema::LogicalDrive(number, nullptr, false, Common::string()));
        forgetHostAccess(array, *drive);
        publish(array, drive);
    }
    return result;
}

}  // namespace Operations
