/*
 * Replaces the data drives of an array with a named set of equal size and offers the drives that
 * can be named. The capability fixes the number to choose at the array's data-drive count, and the
 * visit checks that count again before it touches the layout. The change is made on a VirtualArray
 * model inside transformAndSave, which then saves it. The spare map stays empty throughout.
 */
#include "operations/writemovearray.h"

#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/physicaldrive.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace TreeSearch;
using namespace TransformationSupport;
using CapabilityNodes::classOf;
using CapabilityNodes::instance;
namespace A = Interface::StorageMod::Array;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace CAP = Interface::KELMMod::Capability;
namespace CM = Interface::ConfigMod::Array;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
namespace KReason = Interface::KELMMod::UnavailableOperationReason;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;

}  // namespace

WriteMoveArray::WriteMoveArray() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteMoveArray::~WriteMoveArray() {}

Core::OperationReturn WriteMoveArray::visit(Schema::Array& array) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getDevicePtr();
    PhysicalDriveMap target(static_cast<const BMICDevice&>(array));
    // Nothing fills this map, so Replace receives an empty spare set along with the new data
    // drives.
    PhysicalDriveMap spares(static_cast<const BMICDevice&>(array));
    // Problems with the named drives are recorded in the result, so it has to be tested before the
    // target map is counted or used.
    collectNamedDrives(*this, storageSystemFinder(self), target, result);
    if (!result) return result;
    // The layout is kept on the same number of drives: for an array of four data drives, naming
    // three or five is refused with its own failure reason and no transformation is started.
    if (target.count() != array.dataDriveList().count()) {
        Core::OperationReturn refused(OR::ATTR_VALUE_STATUS_FAILURE);
        Core::AttributePublisher::Publish(
            refused,
            Core::Attribute(OR::ATTR_NAME_OPERATION_FAILURE_REASON,
                            CM::ATTR_VALUE_OPERATION_FAILURE_REASON_INVALID_NUMBER_OF_DISKS),
            false);
        return refused;
    }
    // The lambda only edits the model; saving is a separate step, done here with saveWhole passed
    // explicitly. Both maps are captured by reference and must outlive the call.
    return transformAndSave(
        self, [&](VirtualArray& model) { model.Replace(target, spares); }, &VirtualArray::saveWhole);
}

Common::shared_ptr<Core::Capability> WriteMoveArray::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr root(new Core::Capability());
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    // The cast also yields null for a null device, so either case gets a bare root with neither
    // choices nor a reason.
    if (array == nullptr) return root;
    const Common::string interface = array->getValueFor(A::ATTR_NAME_INTERFACE);
    const unsigned long long blocksPerDrive =
        numberOf<unsigned long long>(*array, A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
    const PhysicalDriveMap& data = array->dataDriveList();
    const CapabilityPtr drives =
        classOf(UNIQUE_ID, CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE, CAP::ATTR_VALUE_CARDINALITY_MULTIPLE,
                CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    // Minimum and maximum take the same count, so a selection must have exactly that many drives.
    // It matches the check in the visit, and the two have to change together.
    const Common::string count = Conversion::toString(data.count());
    Core::AttributePublisher::Publish(*drives, Core::Attribute(CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM, count),
                                      false);
    Core::AttributePublisher::Publish(*drives, Core::Attribute(CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM, count),
                                      false);
    // Set only by a drive from outside the array, since the array's own drives alone give it
    // nowhere to move.
    bool candidate = false;
    const Core::DeviceList physical = devicesOfType(storageSystemFinder(device), PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    for (Core::DeviceList::const_iterator it = physical.begin(); it != physical.end(); ++it) {
        const Schema::PhysicalDrive* drive = dynamic_cast<const Schema::PhysicalDrive*>((*it).get());
        if (drive == nullptr || !drive->hasAttribute(PD::ATTR_NAME_INTERFACE) ||
            drive->getValueFor(PD::ATTR_NAME_INTERFACE) != interface || !ConfigurationSupport::offeredForArrays(*drive))
            continue;
        const Common::string id = drive->getValueFor(UNIQUE_ID);
        // The array's own drives are listed as default and current without the size and assignment
        // tests, which they would fail as drives already in use. For an array using 1000 blocks
        // per drive, an unassigned drive of 1200 is offered unselected, while one of 900 is left
        // out.
        if (data.test(drive->physicalDriveNumber())) {
            Core::CapabilityPublisher::Publish(*drives, instance(id, true, true));
        } else if (numberOf<unsigned long long>(*drive, PD::ATTR_NAME_TOTAL_BLOCKS) >= blocksPerDrive &&
                   hasText(*drive, PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)) {
            Core::CapabilityPublisher::Publish(*drives, instance(id, false, false));
            candidate = true;
        }
    }
    // The collected class is published only when a move is possible; otherwise the root carries
    // the reason in its place, and the list of own drives is dropped.
    if (candidate)
        Core::CapabilityPublisher::Publish(*root, drives);
    else
        Core::AttributePublisher::Publish(
            *root,
            Core::Attribute(KReason::ATTR_NAME_UNAVAILABLE_REASON,
                            Reason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVES_FOR_TRANSFORMATION_NOT_AVAILABLE),
            false);
    return root;
}

Common::shared_ptr<Core::Filter> WriteMoveArray::pFilterImpl() const { return arrayTransformationFilter(this); }

}  // namespace Operations
