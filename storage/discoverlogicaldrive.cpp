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
    const LogicalDriveMap map = array.logicalDriveMap();
    LogicalDriveIterator volumes(controller->handle());
    for (LogicalDriveIterator::iterator it = volumes.begin(); it != volumes.end(); ++it) {
        const unsigned short number = volumes.getLogicalDriveNumber(*it);
        if (!map.test(number)) continue;
        publish(array, DiscoverySupport::DevicePtr(new Schema::LogicalDrive(
                           number, *it, volumes.isLogicalDriveInUse(*it), volumes.getDriveAccessName(*it))));
    }
    return result;
}

}  // namespace Operations
