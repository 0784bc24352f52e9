/*
 * Decides whether an array may be transformed and runs the transformations whose arguments name
 * physical drives. transformationPreconditions and arrayTransformable put their checks in a chain
 * whose first refusal is the answer. transformNamedDrives gathers the named drives into a map,
 * then has the model changed and saved through transformAndSave. The publishing helpers and
 * rootVerdict meet at the capability root: a reason set there by setUnavailable counts as a
 * refusal until publishOfferedWays revokes it.
 */
#include "operations/transformation_support.h"

#include "commands/devicecommandreturn.h"
#include "core/capabilityfinder.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/transformation_filters.h"
#include "schema/array.h"
#include "schema/physicaldrive.h"
#include "schema/raid_levels.h"
#include "schema/storagemodnames.h"
#include "storage/finders/controller_finders.h"

namespace Operations {
namespace TransformationSupport {

namespace {

using namespace TreeSearch;
namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
namespace KReason = Interface::KELMMod::UnavailableOperationReason;

}  // namespace

// A default FilterReturn stands for available, as in rootVerdict, so false has to be assigned to
// make it a refusal.
Core::FilterReturn refusedUnknown() {
    Core::FilterReturn refused;
    refused = false;
    return refused;
}

// The presence test keeps a missing attribute from matching, whatever text it would read as.
bool hasPrivateText(const Core::Device& device, const char* name, const char* value) {
    return device.hasPrivateAttribute(name) && device.getPrivateValueFor(name).toString() == value;
}

// An empty node gives an empty result, so a lookup can be handed on without a test in between, as
// levelsOffered does.
CapabilityPtr childWith(const CapabilityPtr& node, const char* name, const char* value) {
    if (node.get() == nullptr) return CapabilityPtr();
    Core::CapabilityFinder finder(node);
    finder.Add(Core::Attribute(name, value));
    return finder.find();
}

namespace {

// An array controller is asked through its own information operation, any other unit through the
// storage system's. A unit without that operation gives an empty pointer.
CapabilityPtr levelsOffered(const DevicePtr& unit) {
    const char* reader = isOfType(*unit, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
                             ? AC::OPERATION_READ_ARRAY_CONTROLLER_INFO
                             : Interface::StorageMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO;
    const Common::shared_ptr<Core::DeviceOperation> operation = unit->getOperation(reader);
    if (operation.get() == nullptr) return CapabilityPtr();
    return childWith(operation->getCapabilityPtr(unit), Interface::KELMMod::Capability::ATTR_NAME_ATTRIBUTE_NAME,
                     LD::ATTR_NAME_RAID);
}

}  // namespace

// Read only by its callers, so one tree serves every logical drive of a registration pass.
CapabilityPtr supportedLevels(const DevicePtr& unit) {
    // levelsOffered dereferences the unit, so an empty pointer has to stop here.
    if (unit.get() == nullptr) return CapabilityPtr();
    return Core::TypeSearch::kept<CapabilityPtr>(unit.get(), "supported levels", [&] { return levelsOffered(unit); });
}

// One failed drive is enough; an array without logical drives gives false.
bool hasFailedLogicalDrive(const DevicePtr& array) {
    const Core::DeviceList drives = devicesOfType(array, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it)
        if (hasText(**it, LD::ATTR_NAME_STATUS, LD::ATTR_VALUE_STATUS_FAILED)) return true;
    return false;
}

bool arrayStatusOk(const Core::Device& array) { return hasText(array, A::ATTR_NAME_STATUS, A::ATTR_VALUE_STATUS_OK); }

// An empty pointer is refused, while a root without the attribute is available, so a tree that
// could not be built does not pass for an open one.
Core::FilterReturn rootVerdict(const CapabilityPtr& root) {
    if (root.get() == nullptr) return refusedUnknown();
    if (!root->hasAttribute(KReason::ATTR_NAME_UNAVAILABLE_REASON)) return Core::FilterReturn();
    const Common::string reason = root->getValueFor(KReason::ATTR_NAME_UNAVAILABLE_REASON);
    return Core::FilterReturn(reason.c_str());
}

// Problems go into result while good ids still set their bits, so the caller must test result
// before it uses drives. An id given twice sets the same bit and counts once.
void collectNamedDrives(const Core::DeviceOperation& operation, const DevicePtr& root, PhysicalDriveMap& drives,
                        Core::OperationReturn& result) {
    const char* const uniqueId = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
    ConfigurationSupport::forEachSetArgument(operation, uniqueId, [&](const Common::string& id) {
        const DevicePtr device = ConfigurationSupport::deviceWithUniqueId(root, id);
        // The cast gives null both for an id that found nothing and for a device of another type,
        // so one branch handles both.
        const Schema::PhysicalDrive* drive = dynamic_cast<const Schema::PhysicalDrive*>(device.get());
        if (drive == nullptr)
            DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, uniqueId, result);
        else
            drives.set(drive->physicalDriveNumber(), true);
    });
}

Core::OperationReturn transformNamedDrives(
    const Core::DeviceOperation& operation, const DevicePtr& array, const char* wayName, const char* groupWay,
    const std::function<bool(VirtualArray&, const PhysicalDriveMap&, bool)>& transform) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    // Does not return yet, so the named drives are still checked and their problems land in the
    // same result.
    if (!operation.hasArgument(wayName))
        DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, wayName, result);
    // Throws std::bad_cast when the array is not a BMICDevice, so callers must pass one.
    PhysicalDriveMap drives(dynamic_cast<const BMICDevice&>(*array));
    // The search starts at the storage system, not at the array, so drives outside the array can
    // be named too.
    collectNamedDrives(operation, storageSystemFinder(array), drives, result);
    if (!result) return result;
    // Text other than groupWay counts as the other way and is not an argument problem here.
    const bool byGroups = operation.getArgValue(wayName) == groupWay;
    // The lambda returns bool, so transformAndSave takes false as a refusal: it skips the save,
    // answers with a failure and still disposes of the model.
    return transformAndSave(array, [&](VirtualArray& model) { return transform(model, drives, byGroups); });
}

bool changesByWholeGroups(const DevicePtr& array) {
    const DevicePtr controller = firstOfType(storageSystemFinder(array), AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    if (controller.get() == nullptr ||
        !hasPrivateText(*controller, AC::ATTR_NAME_MPG_SUPPORTED, AC::ATTR_VALUE_MPG_SUPPORTED_TRUE))
        return false;
    const Core::DeviceList logicalDrives = devicesOfType(array, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    // One logical drive with parity groups is enough, even beside others of a level without them.
    for (Core::DeviceList::const_iterator it = logicalDrives.begin(); it != logicalDrives.end(); ++it)
        if (Schema::hasParityGroups((*it)->getValueFor(LD::ATTR_NAME_RAID))) return true;
    return false;
}

void setUnavailable(Core::Capability& root, const char* reason) {
    Core::AttributePublisher::Publish(root, Core::Attribute(KReason::ATTR_NAME_UNAVAILABLE_REASON, reason), false);
}

// The numbers are published as text. A minimum of 6, a maximum of 12 and an increment of 6
// describe a choice of 6 or 12 drives.
void publishDriveCounts(Core::Capability& drives, unsigned int minimum, unsigned int maximum, unsigned int increment) {
    namespace CAP = Interface::KELMMod::Capability;
    const std::pair<const char*, unsigned int> counts[] = {{CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM, minimum},
                                                           {CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM, maximum},
                                                           {CAP::ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT, increment}};
    for (const auto& count : counts)
        Core::AttributePublisher::Publish(drives, Core::Attribute(count.first, Conversion::toString(count.second)),
                                          false);
}

// The ways pointer must not be empty, as it is dereferenced at once. A default reason belongs on
// the root before this call: set afterwards, it would make rootVerdict refuse a root that does
// offer ways.
void publishOfferedWays(Core::Capability& root, const CapabilityPtr& ways) {
    if (ways->beginChild() == ways->endChild()) return;
    Core::AttributePublisher::Revoke(root, KReason::ATTR_NAME_UNAVAILABLE_REASON);
    Core::CapabilityPublisher::Publish(root, ways);
}

// The controller and cache filters are asked of the device, the status checks of the array, so a
// logical drive can be tested together with its array. The order decides which reason is reported
// when several apply.
Core::FilterReturn transformationPreconditions(const DevicePtr& device, const DevicePtr& array) {
    return Core::firstRefusal(
        [&] { return FilterControllerStatus().apply(device); },
        [&] { return FilterTransformationCapable().apply(device); }, [&] { return FilterCacheStatus().apply(device); },
        [&] {
            // The pointer test comes first, so an empty pointer is not dereferenced; a missing
            // array gets the same reason as one in bad order.
            return array.get() != nullptr && arrayStatusOk(*array)
                       ? Core::FilterReturn()
                       : Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
        },
        [&] {
            // Relies on the check before it to have refused an empty array pointer.
            return hasFailedLogicalDrive(array)
                       ? Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE)
                       : Core::FilterReturn();
        });
}

Core::FilterReturn arrayTransformable(const DevicePtr& device, const std::function<CapabilityPtr()>& capabilities) {
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    // A device that is no Array, or one whose logical drive map is empty, is refused before any
    // filter is asked.
    if (array == nullptr || array->logicalDriveMap().count() == 0) return refusedUnknown();
    const DevicePtr controller = firstOfType(storageSystemFinder(device), AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    return Core::firstRefusal(
        [&] { return FilterControllerStatus().apply(device); },
        [&] { return FilterTransformationCapable().apply(device); }, [&] { return FilterCacheStatus().apply(device); },
        [&] {
            return arrayStatusOk(*array)
                       ? Core::FilterReturn()
                       : Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
        },
        [&] {
            // A controller that was not found is refused with the same reason as one without the
            // support.
            return controller.get() != nullptr &&
                           hasPrivateText(*controller, AC::ATTR_NAME_ACE_SUPPORTED, AC::ATTR_VALUE_ACE_SUPPORTED_TRUE)
                       ? Core::FilterReturn()
                       : Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ACE_NOT_SUPPORTED);
        },
        [&] {
            // The capability tree is built only in the step after this one, so an array refused
            // earlier does not cost that work.
            return hasFailedLogicalDrive(device)
                       ? Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE)
                       : Core::FilterReturn();
        },
        [&] { return rootVerdict(capabilities()); });
}

}  // namespace TransformationSupport
}  // namespace Operations
