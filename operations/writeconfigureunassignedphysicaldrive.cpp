#include "operations/writeconfigureunassignedphysicaldrive.h"

#include <map>
#include <utility>

#include "common/ctlalgorithm.h"
#include "core/argumentproblem.h"
#include "core/capabilityfinder.h"
#include "core/sortpredicate.h"
#include "operations/configuration_support.h"
#include "operations/filters/creation_filters.h"
#include "operations/raid_level_choice.h"
#include "schema/arraycontroller.h"
#include "schema/storagesystem.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace ConfigurationSupport;
using namespace TreeSearch;
using CapabilityNodes::closedTextClass;
using CapabilityNodes::instance;
namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace CAP = Interface::KELMMod::Capability;
namespace OR = Interface::KELMMod::OperationReturn;
namespace Config = Interface::ConfigMod::ArrayController;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;
typedef Core::DeviceList Drives;

// A RAID 5 array takes at most this many drives here.
constexpr unsigned int kMostRaid5Drives = 15;

CapabilityPtr childClass(const CapabilityPtr& node, const char* argument) {
    if (node.get() == nullptr) return node;
    Core::CapabilityFinder finder(node);
    finder.Add(Core::Attribute(CAP::ATTR_NAME_ATTRIBUTE_NAME, argument));
    return finder.find();
}

// The usable unassigned drives of one interface of the create-array choices. A drive that is not
// in working order is left out: in an array it would keep every logical drive off that array, and
// the drives beside it would stay unused.
Drives usableDrivesOf(const DevicePtr& root, const CapabilityPtr& interface) {
    Drives usable;
    const CapabilityPtr offered = childClass(interface, UNIQUE_ID);
    if (offered.get() == nullptr) return usable;
    for (Core::Capability::const_iterator it = offered->beginChild(); it != offered->endChild(); ++it) {
        Core::DeviceFinder finder(root);
        finder.AddAttribute(Core::Attribute(UNIQUE_ID, Core::AttributeValue((*it)->getValueFor(UNIQUE_ID))));
        Drives found;
        finder.find(found, Core::DeviceFinder::DOWN);
        for (Drives::const_iterator drive = found.begin(); drive != found.end(); ++drive)
            if (isUsableUnassignedDrive(**drive)) usable.push_back(*drive);
    }
    return usable;
}

// The largest usable unassigned drives of the first interface that offers any, all of one size.
// An interface whose only drives have failed is passed over, so the drives of the next one are
// still configured.
Drives findUnassignedDrives(const DevicePtr& root, Core::Device& device) {
    Drives group;
    const OperationPtr create = device.getOperation(Config::OPERATION_WRITE_CREATE_ARRAY);
    if (create.get() == nullptr) return group;
    const CapabilityPtr interfaces =
        childClass(create->getCapabilityPtr(device.getDevicePtr()), PD::ATTR_NAME_INTERFACE);
    if (interfaces.get() == nullptr) return group;
    Drives candidates;
    for (Core::Capability::const_iterator it = interfaces->beginChild();
         it != interfaces->endChild() && candidates.empty(); ++it)
        candidates = usableDrivesOf(root, *it);
    if (candidates.empty()) return group;
    Common::sort(candidates.begin(), candidates.end(),
                 Core::SortPredicate<unsigned long long>(PD::ATTR_NAME_TOTAL_BLOCKS,
                                                         Core::SortPredicate<unsigned long long>::DESCENDING));
    const Common::string size = (*candidates.begin())->getValueFor(PD::ATTR_NAME_TOTAL_BLOCKS);
    for (Drives::const_iterator it = candidates.begin(); it != candidates.end(); ++it)
        if ((*it)->getValueFor(PD::ATTR_NAME_TOTAL_BLOCKS) == size) group.push_back(*it);
    return group;
}

// Spares of other arrays of the group's interface that are at least as large: shared.
Drives sharableSpares(const DevicePtr& root, const Core::Device& first) {
    Drives spares;
    const unsigned long long size = numberOf<unsigned long long>(first, PD::ATTR_NAME_TOTAL_BLOCKS);
    const Common::string interface = first.getValueFor(PD::ATTR_NAME_INTERFACE);
    const Drives drives = devicesOfType(root, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    for (Drives::const_iterator it = drives.begin(); it != drives.end(); ++it)
        if (hasText(**it, PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_SPARE) &&
            (*it)->getValueFor(PD::ATTR_NAME_INTERFACE) == interface &&
            numberOf<unsigned long long>(**it, PD::ATTR_NAME_TOTAL_BLOCKS) >= size)
            spares.push_back(*it);
    return spares;
}

void dropLast(Drives& drives) {
    Drives::iterator last = drives.begin();
    for (Drives::iterator it = drives.begin(); it != drives.end(); ++it) last = it;
    drives.erase(last);
}

// Splits the group into the new array's drives and its spares, for the level.
void consumeDrives(const DevicePtr& root, const Drives& group, const Common::string& raid, bool assignSpare,
                   Drives& arrayDrives, Drives& spares) {
    arrayDrives = group;
    const unsigned int minimum = minimumDriveCountForRaidLevel(raid);
    if (assignSpare && arrayDrives.size() > 2 && raid != LD::ATTR_VALUE_RAID_0) {
        spares = sharableSpares(root, **arrayDrives.begin());
        if (spares.empty() && arrayDrives.size() > minimum) {
            spares.push_back(*arrayDrives.begin());
            arrayDrives.erase(arrayDrives.begin());
        }
    }
    if (arrayDrives.size() <= minimum) return;
    // Drives left out stay unassigned for a later array.
    if (raid == LD::ATTR_VALUE_RAID_1)
        while (arrayDrives.size() > 2) dropLast(arrayDrives);
    else if (raid == LD::ATTR_VALUE_RAID_10 && arrayDrives.size() % 2 == 1)
        dropLast(arrayDrives);
    else if (raid == LD::ATTR_VALUE_RAID_1E && arrayDrives.size() % 2 == 0)
        dropLast(arrayDrives);
    else if (raid == LD::ATTR_VALUE_RAID_5)
        while (arrayDrives.size() > kMostRaid5Drives) dropLast(arrayDrives);
}

// The new array, and its spares once the tree has read it.
Core::OperationReturn createArray(Core::Device& device, const Drives& arrayDrives, const Drives& spares) {
    const OperationPtr create = offeredOperation(device.getDevicePtr(), Config::OPERATION_WRITE_CREATE_ARRAY);
    if (create.get() == nullptr) return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    for (Drives::const_iterator it = arrayDrives.begin(); it != arrayDrives.end(); ++it)
        setArgument(*create, UNIQUE_ID, (*it)->getValueFor(UNIQUE_ID));
    Core::OperationReturn result = device.perform(create);
    // A create that made no array took no drive either: the next pass would find the same ones.
    if (result && !result.hasAttribute(A::ATTR_NAME_ARRAY_NUMBER))
        return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    if (!result || spares.empty()) return result;

    Core::DeviceFinder finder(device.getDevicePtr());
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, A::ATTR_VALUE_TYPE_ARRAY));
    finder.AddAttribute(Core::Attribute(A::ATTR_NAME_ARRAY_NUMBER,
                                        Core::AttributeValue(result.getValueFor(A::ATTR_NAME_ARRAY_NUMBER))));
    const DevicePtr array = finder.find(Core::DeviceFinder::DOWN);
    if (array.get() == nullptr || !reenumerated(array)) return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    // Spares asked for and not given would leave the array without the protection wanted.
    const OperationPtr manage =
        offeredOperation(array, Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE);
    if (manage.get() == nullptr) return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    for (Drives::const_iterator it = spares.begin(); it != spares.end(); ++it)
        setArgument(*manage, UNIQUE_ID, (*it)->getValueFor(UNIQUE_ID));
    return array->perform(manage);
}

// The largest number of usable unassigned drives of one interface and one size, counted in a byte:
// the levels offered are those the arrays made of them can take.
unsigned char largestEqualGroup(const DevicePtr& root) {
    std::map<std::pair<std::string, std::string>, unsigned char> groups;
    unsigned char largest = 0;
    const Drives drives = devicesOfType(root, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    for (Drives::const_iterator it = drives.begin(); it != drives.end(); ++it) {
        if (!isUsableUnassignedDrive(**it)) continue;
        unsigned char& count =
            groups[std::make_pair(std::string((*it)->getValueFor(PD::ATTR_NAME_INTERFACE).c_str()),
                                  std::string((*it)->getValueFor(PD::ATTR_NAME_TOTAL_BLOCKS).c_str()))];
        ++count;
        if (count > largest) largest = count;
    }
    return largest;
}

}  // namespace

WriteConfigureUnassignedPhysicalDrive::WriteConfigureUnassignedPhysicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteConfigureUnassignedPhysicalDrive::~WriteConfigureUnassignedPhysicalDrive() {}

Core::OperationReturn WriteConfigureUnassignedPhysicalDrive::visit(Schema::StorageSystem& storageSystem) {
    return visit(static_cast<Core::Device&>(storageSystem));
}

Core::OperationReturn WriteConfigureUnassignedPhysicalDrive::visit(Schema::ArrayController& controller) {
    return visit(static_cast<Core::Device&>(controller));
}

Core::OperationReturn WriteConfigureUnassignedPhysicalDrive::visit(Core::Device& device) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(LD::ATTR_NAME_RAID)) {
        DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, LD::ATTR_NAME_RAID, result);
        return result;
    }
    const Common::string raid = getArgValue(LD::ATTR_NAME_RAID);
    const bool assignSpare = hasArgument(Config::ATTR_NAME_ASSIGN_SPARE) &&
                             getArgValue(Config::ATTR_NAME_ASSIGN_SPARE) == Config::ATTR_VALUE_ASSIGN_SPARE_TRUE;
    const DevicePtr root = storageSystemFinder(device.getDevicePtr());
    while (result && device.hasOperation(Config::OPERATION_WRITE_CREATE_ARRAY)) {
        const Drives group = findUnassignedDrives(root, device);
        // Create array is offered for a usable drive that no choice holds: that drive would be
        // left unassigned.
        if (group.empty()) return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
        Drives arrayDrives, spares;
        consumeDrives(root, group, raid, assignSpare, arrayDrives, spares);
        result = createArray(device, arrayDrives, spares);
        if (result && !reenumerated(root)) result = Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    }
    return result;
}

Common::shared_ptr<Core::Capability> WriteConfigureUnassignedPhysicalDrive::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr tree(new Core::Capability());
    const CapabilityPtr levels = closedTextClass(LD::ATTR_NAME_RAID, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    Core::CapabilityPublisher::Publish(*tree, levels);
    const DevicePtr root = storageSystemFinder(device);
    const unsigned char drives = largestEqualGroup(root);
    const Schema::ArrayController* controller =
        dynamic_cast<const Schema::ArrayController*>(firstOfType(root, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER).get());
    const bool raid56 = controller != nullptr && controller->allowRAID56();
    const Common::string defaultLevel = maxRaidLevelForDataDriveCount(drives, raid56, 0);
    // A level is offered to as many drives as it needs; a spare where one drive can go to it.
    const auto offer = [&](const char* level, unsigned char reserve) {
        BuildRaidLevel(levels, drives, reserve, minimumDriveCountForRaidLevel(level), level, defaultLevel);
    };
    offer(LD::ATTR_VALUE_RAID_0, drives);
    offer(LD::ATTR_VALUE_RAID_1, 1);
    offer(LD::ATTR_VALUE_RAID_10, 1);
    if (raid56) {
        offer(LD::ATTR_VALUE_RAID_5, 1);
        offer(LD::ATTR_VALUE_RAID_6, 1);
    }
    return tree;
}

void WriteConfigureUnassignedPhysicalDrive::BuildRaidLevel(Common::shared_ptr<Core::Capability> raidClass,
                                                           unsigned char drives, unsigned char reserve,
                                                           unsigned char minimum, const Common::string& level,
                                                           const Common::string& defaultLevel) {
    if (drives < minimum) return;
    const CapabilityPtr offered = instance(level, level == defaultLevel, false);
    Core::CapabilityPublisher::Publish(*raidClass, offered);
    if (static_cast<int>(drives) - static_cast<int>(reserve) < static_cast<int>(minimum)) return;
    const CapabilityPtr spare = closedTextClass(Interface::ConfigMod::ArrayController::ATTR_NAME_ASSIGN_SPARE,
                                                CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    Core::CapabilityPublisher::Publish(*offered, spare);
    Core::CapabilityPublisher::Publish(*spare, instance(Config::ATTR_VALUE_ASSIGN_SPARE_TRUE, true, false));
    Core::CapabilityPublisher::Publish(*spare, instance(Config::ATTR_VALUE_ASSIGN_SPARE_FALSE, false, false));
}

Common::shared_ptr<Core::Filter> WriteConfigureUnassignedPhysicalDrive::pFilterImpl() const {
    return Common::shared_ptr<Core::Filter>(new FilterConfigureUnassignedPhysicalDrive());
}

}  // namespace Operations
