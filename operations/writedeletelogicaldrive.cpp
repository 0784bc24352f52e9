#include "operations/writedeletelogicaldrive.h"

#include <set>

#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/tree_search.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"
#include "schema/storagemodnames.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace TreeSearch;
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace SS = Interface::StorageMod::StorageSystem;
namespace ConfigSS = Interface::ConfigMod::StorageSystem;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;

// One restore step: the operation, and the one argument it is given, or none to take the
// defaults its capability tree marks.
struct RestoreStep {
    const char* operation;
    const char* argument;
    const char* value;
};

const RestoreStep kRestoreSteps[] = {
    {ConfigSS::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, nullptr, nullptr},
    {ConfigSS::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE, SS::ATTR_NAME_DRIVE_WRITE_CACHE,
     SS::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED},
    {ConfigSS::OPERATION_WRITE_MANAGE_SSP_STATE, SS::ATTR_NAME_SSP_STATE, SS::ATTR_VALUE_SSP_STATE_DISABLED},
    {ConfigSS::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS, nullptr, nullptr},
    {ConfigSS::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS, nullptr, nullptr},
};

Core::OperationReturn restore(const DevicePtr& device, const RestoreStep& step) {
    Common::shared_ptr<Core::DeviceOperation> operation = device->getOperation(step.operation);
    // Whatever an earlier caller left on the shared object is not this step's.
    operation->ClearArgumentList();
    if (step.argument != nullptr)
        operation->SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                               Core::Attribute(step.argument, step.value)));
    else
        operation->setDefaultArguments(device);
    return device->perform(operation);
}

// Whether the tree holds every drive of the unit: discovery marked none unread, and each data
// drive an array names is there (a drive hangs below its enclosure, which may not have answered).
bool drivesKnown(const DevicePtr& unit) {
    if (DiscoverySupport::drivesNotAllRead(*unit)) return false;
    std::set<unsigned short> held;
    for (const DevicePtr& device : devicesOfType(unit, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        if (const auto* drive = dynamic_cast<const Schema::PhysicalDrive*>(device.get()))
            held.insert(drive->physicalDriveNumber());
    bool known = true;
    for (const DevicePtr& device : devicesOfType(unit, A::ATTR_VALUE_TYPE_ARRAY))
        if (const auto* array = dynamic_cast<const Schema::Array*>(device.get()))
            array->dataDriveList().forEach([&](unsigned int n) { known = known && held.count(n) != 0; });
    return known;
}

// The array's last logical drive is the one at the largest data offset, as its reader names it.
const char* deletableReason(Core::Device& device) {
    const DevicePtr array = nearestAbove(device.getDevicePtr(), A::ATTR_VALUE_TYPE_ARRAY);
    if (array.get() == nullptr || !device.hasAttribute(LD::ATTR_NAME_DRIVE_NUMBER) ||
        !array->hasAttribute(A::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE) ||
        device.getValueFor(LD::ATTR_NAME_DRIVE_NUMBER) !=
            array->getValueFor(A::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE))
        return Reason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_LOGICAL_DRIVE_IN_ARRAY;
    // Without the attribute the host may be using it.
    if (!hasText(device, LD::ATTR_NAME_DRIVE_IN_USE_BY_OS, LD::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE))
        return Reason::ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS;
    return nullptr;
}

}  // namespace

WriteDeleteLogicalDrive::WriteDeleteLogicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteDeleteLogicalDrive::~WriteDeleteLogicalDrive() {}

Core::OperationReturn WriteDeleteLogicalDrive::visit(Schema::LogicalDrive& logicalDrive) {
    const DevicePtr self = logicalDrive.getDevicePtr();
    const DevicePtr holder = storageSystemFinder(self);
    const bool lastOfUnit = countOfType(holder, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE) == 1;
    Schema::Array* array = dynamic_cast<Schema::Array*>(nearestAbove(self, A::ATTR_VALUE_TYPE_ARRAY).get());
    if (array != nullptr) array->RemoveLogicalDriveNumber(logicalDrive.logicalDriveNumber());
    Core::OperationReturn result = Schema::LogicalDrive::deleteLuns(logicalDrive, logicalDrive);
    // Settings go back to their defaults only once nothing is left they protect: a refused
    // delete keeps the drive behind its access list.
    if (result && lastOfUnit && holder.get() != nullptr) {
        result = ResetDefaults(holder);
        if (!result) Schema::LogicalDrive::PublishDeleted(result, {logicalDrive.logicalDriveNumber()});
    }
    return result;
}

Core::OperationReturn WriteDeleteLogicalDrive::ResetDefaults(Common::shared_ptr<Core::Device> device) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    if (device.get() == nullptr) return result;
    // The settings operations are offered only while the unit holds a working drive: when the tree
    // shows none and lacks drives, a step left out could be one the unit offers.
    if (!FilterConfiguredController().apply(device) && !drivesKnown(device))
        return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    for (const RestoreStep& step : kRestoreSteps) {
        if (!result) break;
        if (device->hasOperation(step.operation)) result = restore(device, step);
    }
    return result;
}

Common::shared_ptr<Core::Filter> WriteDeleteLogicalDrive::pFilterImpl() const {
    return Core::makeFilter(deletableReason);
}

}  // namespace Operations
