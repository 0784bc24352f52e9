/*
 * Accepts a device when its storage unit reports logical drives and has a working physical drive
 * below it. The unit is looked up first, then its count attribute is read, and only then is the
 * tree searched. Whichever condition fails, the same not-configured reason is given.
 */
#include "operations/filters/filterconfiguredcontroller.h"

#include "common/conversion.h"
#include "core/device.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "schema/storagemodnames.h"
#include "storage/finders/controller_finders.h"

namespace {

namespace SS = Interface::StorageMod::StorageSystem;
namespace PD = Interface::StorageMod::PhysicalDrive;

// The count stays 0 when the attribute is absent, so a unit that reports nothing is treated as
// having no logical drives.
unsigned int logicalDriveCountOf(const Core::Device& unit) {
    unsigned int count = 0;
    if (unit.hasAttribute(SS::ATTR_NAME_LOGICAL_DRIVE_COUNT))
        Conversion::toNumber(count, unit.getValueFor(SS::ATTR_NAME_LOGICAL_DRIVE_COUNT));
    return count;
}

// Both attributes go into one finder so that a single drive has to match type and status together.
// A drive with any status other than OK does not count.
bool holdsWorkingPhysicalDrive(Common::shared_ptr<Core::Device> unit) {
    Core::DeviceFinder finder(unit);
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    finder.AddAttribute(Core::Attribute(PD::ATTR_NAME_STATUS, PD::ATTR_VALUE_STATUS_OK));
    return finder.find(Core::DeviceFinder::DOWN).get() != 0;
}

}  // namespace

FilterConfiguredController::FilterConfiguredController() {}

FilterConfiguredController::~FilterConfiguredController() {}

Core::FilterReturn FilterConfiguredController::applyImpl(Common::shared_ptr<Core::Device> device) const {
    Common::shared_ptr<Core::Device> unit = storageSystemFinder(device);
    // The null test must stay first because the count check dereferences the unit.
    if (unit.get() != 0 && logicalDriveCountOf(*unit) != 0 && holdsWorkingPhysicalDrive(unit))
        return Core::FilterReturn();
    return Core::FilterReturn(
        Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED);
}
