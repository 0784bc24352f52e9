#include "operations/writeexpandarray.h"

#include "operations/configuration_support.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/raid_levels.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace TreeSearch;
using namespace TransformationSupport;
using CapabilityNodes::classOf;
using CapabilityNodes::closedTextClass;
using CapabilityNodes::instance;
using Core::CapabilityPublisher;
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace SS = Interface::StorageMod::StorageSystem;
namespace CAP = Interface::KELMMod::Capability;
namespace CM = Interface::ConfigMod::Array;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;

bool isParityLayout(const Core::Device& logicalDrive) {
    return !Schema::isWithoutParity(logicalDrive.getValueFor(LD::ATTR_NAME_RAID));
}

// What the array's logical drives ask of the drives added: the widest stripe per parity group,
// and the steps (LA spreading every group, LB adding whole groups) that keep each group whole.
struct GroupSteps {
    bool parityPresent = false;
    unsigned short bestStripe = 0;
    unsigned short bestGroups = 1;
    unsigned int spreadStep = 1;
    unsigned int groupStep = 1;
    // A group count of 0, or more groups than drives, leaves no step to take.
    bool defined = true;
};

GroupSteps groupStepsOf(const DevicePtr& array, unsigned short dataDrives) {
    GroupSteps steps;
    const Core::DeviceList drives = devicesOfType(array, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it) {
        const Core::Device& drive = **it;
        const bool hasGroups = drive.hasAttribute(LD::ATTR_NAME_PARITY_GROUP_COUNT);
        const unsigned short groups = hasGroups ? numberOf<unsigned short>(drive, LD::ATTR_NAME_PARITY_GROUP_COUNT) : 1;
        if (groups == 0 || groups > dataDrives) {
            steps.defined = false;
            return steps;
        }
        if (isParityLayout(drive)) {
            steps.parityPresent = true;
            const unsigned short stripe = numberOf<unsigned short>(drive, LD::ATTR_NAME_STRIPE_SIZE);
            if (stripe / groups > steps.bestStripe / steps.bestGroups) {
                steps.bestStripe = stripe;
                steps.bestGroups = groups;
            }
        }
        if (hasGroups) {
            steps.spreadStep = Conversion::leastCommonMultiple(steps.spreadStep, groups);
            steps.groupStep = Conversion::leastCommonMultiple(steps.groupStep, dataDrives / groups);
        }
    }
    if (steps.spreadStep == 0 || steps.groupStep == 0) steps.defined = false;
    return steps;
}

// Drives offered beyond what the controller's safe full stripe allows are not counted.
unsigned short cappedByFullStripe(const DevicePtr& holder, const GroupSteps& steps, unsigned short dataDrives,
                                  unsigned short addable) {
    if (!steps.parityPresent || !holder->hasPrivateAttribute(SS::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE)) return addable;
    const unsigned long long limit =
        holder->getPrivateValueFor(SS::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE).value<unsigned long long>();
    int total = dataDrives + addable;
    auto fullStripe = [&] {
        return static_cast<unsigned long long>(static_cast<long long>(total * steps.bestStripe / steps.bestGroups));
    };
    while (fullStripe() > limit && addable > 0) {
        --total;
        --addable;
    }
    return addable;
}

Core::FilterReturn expandable(WriteExpandArray& operation, const DevicePtr& device) {
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    if (array == nullptr || array->logicalDriveMap().count() == 0) return refusedUnknown();
    return Core::firstRefusal(
        [&] { return transformationPreconditions(device, device); },
        [&] { return rootVerdict(operation.getCapabilityPtr(device)); },
        [&] {
            const unsigned int drives = array->dataDriveList().count() + array->spareDriveList().count();
            return drives == ConfigurationSupport::maxDrivesPerArray(storageSystemFinder(device))
                       ? Core::FilterReturn(
                             Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_REACHED_MAXIMUM_PHYSICAL_DRIVES)
                       : Core::FilterReturn();
        });
}

}  // namespace

WriteExpandArray::WriteExpandArray() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteExpandArray::~WriteExpandArray() {}

Core::OperationReturn WriteExpandArray::visit(Schema::Array& array) {
    return transformNamedDrives(*this, array.getDevicePtr(), CM::ATTR_NAME_EXPAND_TYPE,
                                CM::ATTR_VALUE_EXPAND_TYPE_ADD_PARITY_GROUPS,
                                [&array](VirtualArray& model, const PhysicalDriveMap& added, bool byGroups) {
                                    // The drive map written holds the array's drives and the drives named, new to it,
                                    // and nothing else.
                                    PhysicalDriveMap shared = array.dataDriveList();
                                    shared &= added;
                                    PhysicalDriveMap expected = array.dataDriveList();
                                    expected |= added;
                                    model.Expand(added, byGroups);
                                    return shared.count() == 0 && model.dataDriveMap() == expected;
                                });
}

Common::shared_ptr<Core::Capability> WriteExpandArray::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr root(new Core::Capability());
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    const DevicePtr holder = storageSystemFinder(device);
    if (array == nullptr || holder.get() == nullptr) return root;
    const bool byWholeGroups = changesByWholeGroups(device);

    const Common::string interface = array->getValueFor(A::ATTR_NAME_INTERFACE);
    Core::DeviceList candidates;
    const Core::DeviceList unassigned = drivesWithDriveType(holder, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
    for (Core::DeviceList::const_iterator it = unassigned.begin(); it != unassigned.end(); ++it)
        if ((*it)->hasAttribute(PD::ATTR_NAME_INTERFACE) && (*it)->getValueFor(PD::ATTR_NAME_INTERFACE) == interface)
            candidates.push_back(*it);
    const unsigned long long blocksPerDrive =
        numberOf<unsigned long long>(*array, A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
    const unsigned short dataDrives = static_cast<unsigned short>(array->dataDriveList().count());
    const unsigned short spareDrives = static_cast<unsigned short>(array->spareDriveList().count());

    const CapabilityPtr types = closedTextClass(CM::ATTR_NAME_EXPAND_TYPE, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    for (const bool spreading : {true, false}) {
        const char* type =
            spreading ? CM::ATTR_VALUE_EXPAND_TYPE_ORIGINAL : CM::ATTR_VALUE_EXPAND_TYPE_ADD_PARITY_GROUPS;
        if (!spreading && !byWholeGroups) continue;
        const CapabilityPtr typeInstance = instance(type, spreading, false);
        const CapabilityPtr drives =
            classOf(UNIQUE_ID, CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE, CAP::ATTR_VALUE_CARDINALITY_MULTIPLE,
                    CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
        unsigned short addable = 0;
        for (Core::DeviceList::const_iterator it = candidates.begin(); it != candidates.end(); ++it) {
            if (numberOf<unsigned long long>(**it, PD::ATTR_NAME_TOTAL_BLOCKS) < blocksPerDrive) continue;
            CapabilityPublisher::Publish(*drives, instance((*it)->getValueFor(UNIQUE_ID), false, false));
            ++addable;
        }
        if (addable == 0) {
            setUnavailable(*root, Reason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVES_FOR_TRANSFORMATION_NOT_AVAILABLE);
            continue;
        }
        const GroupSteps steps = groupStepsOf(device, dataDrives);
        if (steps.defined) addable = cappedByFullStripe(holder, steps, dataDrives, addable);
        if (!steps.defined || addable < steps.spreadStep) {
            setUnavailable(*root, Reason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ENOUGH_DRIVES_FOR_PARITY_GROUPS);
            continue;
        }
        const unsigned short room =
            static_cast<unsigned short>(ConfigurationSupport::maxDrivesPerArray(holder) - dataDrives - spareDrives);
        publishDriveCounts(*drives, 1, room < addable ? room : addable, spreading ? steps.spreadStep : steps.groupStep);
        CapabilityPublisher::Publish(*typeInstance, drives);
        CapabilityPublisher::Publish(*types, typeInstance);
    }
    publishOfferedWays(*root, types);
    return root;
}

Common::shared_ptr<Core::Filter> WriteExpandArray::pFilterImpl() const {
    WriteExpandArray* operation = const_cast<WriteExpandArray*>(this);
    return Core::makeVerdictFilter([operation](const DevicePtr& device) { return expandable(*operation, device); });
}

}  // namespace Operations
