/*
 * Builds an array device from the physical drives a caller names and publishes it below the
 * storage system or controller that was visited. Both visits lead to one routine, which resolves
 * each unique id in the tree, marks that drive as a data drive and collects its device number in a
 * drive map, from which the array is made. The capability side walks the same tree and offers the
 * unassigned drives by interface, giving the ids that the write takes as arguments.
 */
#include "operations/writecreatearray.h"

#include "core/argumentproblem.h"
#include "operations/configuration_support.h"
#include "operations/filters/creation_filters.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/storagesystem.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace ConfigurationSupport;
using namespace TreeSearch;
namespace A = Interface::StorageMod::Array;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace CAP = Interface::KELMMod::Capability;
namespace OR = Interface::KELMMod::OperationReturn;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;

// Drives of one interface only may form an array; the interfaces in the order they are offered.
const char* const kInterfaces[] = {PD::ATTR_VALUE_INTERFACE_PARALLEL, PD::ATTR_VALUE_INTERFACE_SATA,
                                   PD::ATTR_VALUE_INTERFACE_SAS, PD::ATTR_VALUE_INTERFACE_SATA_LOGICAL,
                                   PD::ATTR_VALUE_INTERFACE_SAS_LOGICAL};
// Derived from the table, so a further interface needs only its entry above; the array of drive
// classes and both loops in getCapabilityPtr follow this count.
constexpr unsigned int kInterfaceCount = sizeof(kInterfaces) / sizeof(kInterfaces[0]);

void publishText(Core::AttributeSubscriber& target, const char* name, const Common::string& value) {
    Core::AttributePublisher::Publish(target, Core::Attribute(name, Core::AttributeValue(value)), false);
}

CapabilityPtr driveClass() {
    return CapabilityPtr(
        new Core::CapabilityClass(UNIQUE_ID, CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE, CAP::ATTR_VALUE_CARDINALITY_MULTIPLE,
                                  CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
}

}  // namespace

WriteCreateArray::WriteCreateArray() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteCreateArray::~WriteCreateArray() {}

Core::OperationReturn WriteCreateArray::visit(Schema::StorageSystem& storageSystem) {
    return create(storageSystem, storageSystem);
}

Core::OperationReturn WriteCreateArray::visit(Schema::ArrayController& controller) {
    return create(controller, controller);
}

// The two parameters are one object seen in two roles: device receives the new array, while bmic
// is what the drive maps are constructed from.
Core::OperationReturn WriteCreateArray::create(Core::Device& device, const BMICDevice& bmic) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr root = storageSystemFinder(device.getDevicePtr());
    PhysicalDriveMap dataDrives(bmic);
    bool anyDrive = false;
    // A return inside the lambda ends the turn of one id only, so the outcome is judged after the
    // loop, from result and anyDrive.
    forEachSetArgument(*this, UNIQUE_ID, [&](const Common::string& id) {
        const DevicePtr drive = deviceWithUniqueId(root, id);
        if (drive.get() == nullptr) {
            DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, UNIQUE_ID, result);
            return;
        }
        // getCapabilityPtr offers only drives whose type is unassigned, so this mark takes the
        // drive out of later offers.
        publishText(*drive, PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_DATA);
        if (!drive->hasAttribute(PD::ATTR_NAME_DEVICE_NUMBER)) return;
        // The whole number counts: a drive beyond the controller's map cannot be in an array.
        const unsigned short number = numberOf<unsigned short>(*drive, PD::ATTR_NAME_DEVICE_NUMBER);
        // Positions run from 0 to size() - 1: in a map of 128, number 127 is the last one taken
        // and 128 is refused.
        if (number >= dataDrives.size()) {
            DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, UNIQUE_ID, result);
            return;
        }
        dataDrives.set(number, true);
        anyDrive = true;
    });
    // An array is made only when no id was refused and at least one drive number went into the
    // map.
    if (!result || !anyDrive) return result;

    // The number is the count of arrays already in the tree, so two existing arrays give the new
    // one number 2. It has to be taken before publish adds the array, or the array would count
    // itself.
    const unsigned short number = static_cast<unsigned short>(countOfType(root, A::ATTR_VALUE_TYPE_ARRAY));
    // One empty map serves for all four remaining drive maps, since the array starts with data
    // drives alone.
    const PhysicalDriveMap none(bmic);
    const DevicePtr array(new Schema::Array(number, LogicalDriveMap(bmic), dataDrives, none, none, none, none));
    publishText(result, A::ATTR_NAME_ARRAY_NUMBER, array->getValueFor(A::ATTR_NAME_ARRAY_NUMBER));
    publish(device, array);
    return result;
}

// Sorts the drives into one class per interface first, then hangs each filled class below an
// instance of its interface. The caller thus picks an interface and, beneath it, the drive ids.
Common::shared_ptr<Core::Capability> WriteCreateArray::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    const DevicePtr root = storageSystemFinder(device);
    const Common::string maximum = Conversion::toString(maxDrivesPerArray(root));
    CapabilityPtr drivesOf[kInterfaceCount];
    // Each slot needs a node of its own, because different drives are published below each.
    for (CapabilityPtr& drives : drivesOf) drives = driveClass();

    const Core::DeviceList candidates = devicesOfType(root, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    for (Core::DeviceList::const_iterator it = candidates.begin(); it != candidates.end(); ++it) {
        const Core::Device& drive = **it;
        if (!hasText(drive, PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) || !offeredForArrays(drive))
            continue;
        // A drive goes into the class of the first interface that matches; one whose interface is
        // not in kInterfaces is offered nowhere.
        for (unsigned int i = 0; i < kInterfaceCount; ++i)
            if (hasText(drive, PD::ATTR_NAME_INTERFACE, kInterfaces[i])) {
                Core::CapabilityPublisher::Publish(
                    *drivesOf[i], CapabilityPtr(new Core::CapabilityInstance(
                                      Core::AttributeValue(drive.getValueFor(UNIQUE_ID)), false, false)));
                break;
            }
    }

    const CapabilityPtr interfaces(new Core::CapabilityClass(
        PD::ATTR_NAME_INTERFACE, CAP::ATTR_VALUE_INSTANCE_TYPE_STRING, CAP::ATTR_VALUE_CARDINALITY_SINGLE,
        CAP::ATTR_VALUE_ACTION_NONE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
    for (unsigned int i = 0; i < kInterfaceCount; ++i) {
        // An interface without candidate drives is left out, so the choice holds no branch that is
        // empty.
        if (drivesOf[i]->beginChild() == drivesOf[i]->endChild()) continue;
        publishText(*drivesOf[i], CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM, maximum);
        publishText(*drivesOf[i], CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM, "1");
        const CapabilityPtr interface(new Core::CapabilityInstance(kInterfaces[i], false, false));
        Core::CapabilityPublisher::Publish(*interface, drivesOf[i]);
        Core::CapabilityPublisher::Publish(*interfaces, interface);
    }

    const CapabilityPtr tree(new Core::Capability());
    if (interfaces->beginChild() != interfaces->endChild()) {
        // The default is the first filled interface in the order of kInterfaces: with only SAS and
        // SATA drives present it is SATA. The test above also guards the dereference of the first
        // child.
        publishText(**interfaces->beginChild(), CAP::ATTR_NAME_DEFAULT_VALUE, CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE);
        publishText(*interfaces, CAP::ATTR_NAME_CARDINALITY, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
        Core::CapabilityPublisher::Publish(*tree, interfaces);
    }
    // Without candidates the caller gets a tree with no children, not a null pointer.
    return tree;
}

Common::shared_ptr<Core::Filter> WriteCreateArray::pFilterImpl() const {
    return Common::shared_ptr<Core::Filter>(new FilterCreateArray());
}

}  // namespace Operations
