/*
 * Configures a storage system in two steps that build on each other: first the unassigned drives
 * become arrays, then the free space of the arrays is filled with logical drives. Neither step is
 * done here directly: the code looks up the operation a device offers, sets its arguments,
 * performs it and has the device tree read again, so that what follows sees the new layout. Both
 * visitors lead to one method, which moves from the visited device to its storage system. The
 * first failure ends the run, and nothing made before it is undone.
 */
#include "operations/writeautoconfigurestorage.h"

#include "core/argumentproblem.h"
#include "operations/configuration_support.h"
#include "operations/filters/creation_filters.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/storagesystem.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace ConfigurationSupport;
using namespace TreeSearch;
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace Config = Interface::ConfigMod::ArrayController;
const char* const kConfigureUnassigned = Config::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE;
const char* const kConfigureUnusedSpace = Interface::ConfigMod::Array::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE;
// Names no level, so every array takes creation's default.
const char* const kAnyLevel = "Any";

// What is made depends on which drives the device has: a tree missing one would make another
// layout than the one asked for.
Core::OperationReturn unlessDrivesNotAllRead(const DevicePtr& device) {
    return Core::OperationReturn(DiscoverySupport::drivesNotAllRead(*device) ? OR::ATTR_VALUE_STATUS_FAILURE
                                                                             : OR::ATTR_VALUE_STATUS_SUCCESS);
}

// One possible step is enough. The unused space is asked first, so when both refuse, the caller
// gets the reason given by the filter for unassigned drives.
Core::FilterReturn configurable(const DevicePtr& device) {
    const Core::FilterReturn space = FilterConfigureUnusedSpace().apply(device);
    if (space) return space;
    return FilterConfigureUnassignedPhysicalDrive().apply(device);
}

}  // namespace

Core::OperationReturn ConsumeUnassignedPhysicalDrives(Common::shared_ptr<Core::Device> device,
                                                      const Common::string& raid, const Common::string& assignSpare) {
    Core::OperationReturn result = unlessDrivesNotAllRead(device);
    const OperationPtr configure = offeredOperation(device, kConfigureUnassigned);
    // A device that does not offer the operation has nothing to do here, which counts as success
    // as long as its drives were all read. With drives unread the result is a failure even then.
    if (configure.get() == nullptr || !result) return result;
    setArgument(*configure, LD::ATTR_NAME_RAID, raid);
    setArgument(*configure, Config::ATTR_NAME_ASSIGN_SPARE, assignSpare);
    result = device->perform(configure);
    // The caller goes on to look for arrays and for drives still unassigned, so a creation whose
    // result could not be read back counts as failed.
    if (result && !reenumerated(device)) result = Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    return result;
}

Core::OperationReturn ConsumeAllUnusedSpace(Common::shared_ptr<Core::Device> device, const Common::string& raid,
                                            bool anyLevel) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    const Core::DeviceList arrays = devicesOfType(device, A::ATTR_VALUE_TYPE_ARRAY);
    for (Core::DeviceList::const_iterator it = arrays.begin(); it != arrays.end() && result; ++it) {
        const OperationPtr fill = offeredOperation(*it, kConfigureUnusedSpace);
        if (fill.get() == nullptr) continue;
        // Checked anew for each array about to be filled, since the tree is read again after every
        // fill. An array that does not offer the operation is passed over before this check and
        // cannot fail the run.
        result = unlessDrivesNotAllRead(device);
        if (!result) break;
        setArgument(*fill, LD::ATTR_NAME_RAID, anyLevel ? Common::string(kAnyLevel) : raid);
        result = (*it)->perform(fill);
        if (result && !reenumerated(device)) result = Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    }
    return result;
}

WriteAutoConfigureStorage::WriteAutoConfigureStorage() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteAutoConfigureStorage::~WriteAutoConfigureStorage() {}

Core::OperationReturn WriteAutoConfigureStorage::visit(Schema::StorageSystem& storageSystem) {
    // The cast selects the overload for a plain device; without it the call would choose this same
    // method again and never end.
    return visit(static_cast<Core::Device&>(storageSystem));
}

Core::OperationReturn WriteAutoConfigureStorage::visit(Schema::ArrayController& controller) {
    return visit(static_cast<Core::Device&>(controller));
}

Core::OperationReturn WriteAutoConfigureStorage::visit(Core::Device& device) {
    // The level has no fallback and must be given, while a missing spare choice below becomes
    // false.
    if (!hasArgument(LD::ATTR_NAME_RAID)) {
        Core::OperationReturn missing(OR::ATTR_VALUE_STATUS_SUCCESS);
        DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, LD::ATTR_NAME_RAID, missing);
        return missing;
    }
    const Common::string raid = getArgValue(LD::ATTR_NAME_RAID);
    const Common::string assignSpare = hasArgument(Config::ATTR_NAME_ASSIGN_SPARE)
                                           ? getArgValue(Config::ATTR_NAME_ASSIGN_SPARE)
                                           : Common::string(Config::ATTR_VALUE_ASSIGN_SPARE_FALSE);
    const DevicePtr target = storageSystemFinder(device.getDevicePtr());
    if (target.get() == nullptr) return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    // The drives come first because the arrays made of them have space for the second step to
    // fill, and because the filter below can tell which drives are left over only after this step.
    Core::OperationReturn result = ConsumeUnassignedPhysicalDrives(target, raid, assignSpare);
    // A failure here leaves the free space alone, even that of arrays which existed before.
    if (!result) return result;
    // Drives still unassigned could form arrays of any level: every array takes the default.
    const bool anyLevel = FilterConfigureUnassignedPhysicalDrive().apply(target);
    return ConsumeAllUnusedSpace(target, raid, anyLevel);
}

Common::shared_ptr<Core::Capability> WriteAutoConfigureStorage::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    // A null device gets an empty capability, as does one where neither step is offered at the end
    // of this method.
    if (device.get() == nullptr) return Common::shared_ptr<Core::Capability>(new Core::Capability());
    if (device->hasOperation(kConfigureUnassigned))
        return device->getOperation(kConfigureUnassigned)->getCapabilityPtr(device);
    const Core::DeviceList arrays = devicesOfType(device, A::ATTR_VALUE_TYPE_ARRAY);
    for (Core::DeviceList::const_iterator it = arrays.begin(); it != arrays.end(); ++it) {
        const Schema::Array* array = dynamic_cast<const Schema::Array*>((*it).get());
        // An array without data drives is skipped even when it offers the operation, so the
        // choices come from the first array that has some.
        if (array != nullptr && array->dataDriveList().count() != 0 && (*it)->hasOperation(kConfigureUnusedSpace))
            return (*it)->getOperation(kConfigureUnusedSpace)->getCapabilityPtr(*it);
    }
    return Common::shared_ptr<Core::Capability>(new Core::Capability());
}

Common::shared_ptr<Core::Filter> WriteAutoConfigureStorage::pFilterImpl() const {
    return Core::makeVerdictFilter(configurable);
}

}  // namespace Operations
