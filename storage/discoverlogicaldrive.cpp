#include "storage/discoverlogicaldrive.h"

#include "io/concretebmicdevice.h"
#include "io/logicaldriveiterator.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

DiscoverLogicalDrive::DiscoverLogicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverLogicalDrive::~DiscoverLogicalDrive() {}

Core::OperationReturn DiscoverLogicalDrive::visit(Schema::Array& array) {
    const Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    const DiscoverySupport::DevicePtr unit = storageSystemFinder(array.pParent());
    const ConcreteBMICDevice* controller = dynamic_cast<const ConcreteBMICDevice*>(unit.get());
    if (controller == nullptr) return result;
    const Common::shared_ptr<LogicalDriveIterator> volumes = LogicalDriveIterator::keptFor(controller->handle());
    for (IMHANDLE handle : volumes->numbered(array.logicalDriveMap())) {
        publish(array, DiscoverySupport::DevicePtr(new Schema::LogicalDrive(
                           volumes->getLogicalDriveNumber(handle), handle, volumes->isLogicalDriveInUse(handle),
                           volumes->getDriveAccessName(handle))));
    }
    return result;
}

}  // namespace Operations
