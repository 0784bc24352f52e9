/*
 * Moves an array's logical drives onto the drives of another array by editing a model of the array
 * and saving it whole. The caller names the replacement by unique ID; visit looks it up under the
 * same storage system, reads its data drives and spares, and hands both to the model's Replace.
 * getCapabilityPtr works the other way round: it walks the arrays of that storage system and
 * offers the ones that pass replaces, or publishes a reason when none does. Both start from
 * storageSystemFinder, so they search the same set of arrays.
 */
#include "operations/writereplacearray.h"

#include "commands/devicecommandreturn.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace TreeSearch;
using namespace TransformationSupport;
using CapabilityNodes::classOf;
using CapabilityNodes::instance;
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace CAP = Interface::KELMMod::Capability;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
namespace KReason = Interface::KELMMod::UnavailableOperationReason;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;

// An empty array of as many data drives whose usable blocks hold `room`.
bool replaces(const Schema::Array& candidate, unsigned int dataDrives, unsigned long long room) {
    // The blocks reserved on each drive are taken off before multiplying, because they are lost
    // once per drive and not once per array. With 1050 total and 50 reserved blocks on each of 4
    // drives, usable is 1000 and the array holds 4000: a room of 3900 fits, 4100 does not.
    const unsigned long long usable =
        numberOf<unsigned long long>(candidate, A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE) -
        numberOf<unsigned int>(candidate, A::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE);
    const unsigned int drives = candidate.dataDriveList().count();
    // The drive count has to be equal, not merely sufficient: a roomier array of 5 data drives
    // does not replace one of 4. Spares are not counted.
    return candidate.logicalDriveMap().count() == 0 && drives == dataDrives && usable * drives >= room;
}

}  // namespace

WriteReplaceArray::WriteReplaceArray() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteReplaceArray::~WriteReplaceArray() {}

Core::OperationReturn WriteReplaceArray::visit(Schema::Array& array) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(UNIQUE_ID)) {
        DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, UNIQUE_ID, result);
        return result;
    }
    const DevicePtr self = array.getDevicePtr();
    const DevicePtr named = ConfigurationSupport::deviceWithUniqueId(storageSystemFinder(self), getArgValue(UNIQUE_ID));
    // A cast of a null pointer yields null, so an unknown ID and the ID of a device that is not an
    // array both end in the invalid-argument branch below.
    const Schema::Array* replacement = dynamic_cast<const Schema::Array*>(named.get());
    // Only another array of the same unit can take the logical drives over.
    if (replacement == nullptr || named.get() == self.get()) {
        DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, UNIQUE_ID, result);
        return result;
    }
    const PhysicalDriveMap data = replacement->dataDriveList();
    const PhysicalDriveMap spares = replacement->spareDriveList();
    // The lambda holds data and spares by reference, so it may be run only while this call is
    // active.
    return transformAndSave(
        self, [&](VirtualArray& model) { model.Replace(data, spares); }, &VirtualArray::saveWhole);
}

Common::shared_ptr<Core::Capability> WriteReplaceArray::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr root(new Core::Capability());
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    if (array == nullptr) return root;
    // Sums the blocks of the logical drives that must move; an array without any leaves room at 0,
    // and then only emptiness and drive count decide.
    unsigned long long room = 0;
    const Core::DeviceList logicalDrives = devicesOfType(device, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    for (Core::DeviceList::const_iterator it = logicalDrives.begin(); it != logicalDrives.end(); ++it)
        room += numberOf<unsigned long long>(**it, LD::ATTR_NAME_TOTAL_BLOCKS);
    // The reason is published first and revoked once a candidate has been found, so the result
    // carries either the reason or the list of arrays, never both.
    Core::AttributePublisher::Publish(
        *root,
        Core::Attribute(KReason::ATTR_NAME_UNAVAILABLE_REASON,
                        Reason::ATTR_VALUE_UNAVAILABLE_REASON_VALID_REPLACEMENT_ARRAY_NOT_AVAILABLE),
        false);
    const CapabilityPtr arrays =
        classOf(UNIQUE_ID, CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE, CAP::ATTR_VALUE_CARDINALITY_SINGLE,
                CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    const Core::DeviceList candidates = devicesOfType(storageSystemFinder(device), A::ATTR_VALUE_TYPE_ARRAY);
    for (Core::DeviceList::const_iterator it = candidates.begin(); it != candidates.end(); ++it) {
        const Schema::Array* candidate = dynamic_cast<const Schema::Array*>((*it).get());
        if (candidate == nullptr || (*it).get() == device.get() ||
            !replaces(*candidate, array->dataDriveList().count(), room))
            continue;
        Core::CapabilityPublisher::Publish(*arrays, instance((*it)->getValueFor(UNIQUE_ID), false, false));
    }
    if (arrays->beginChild() != arrays->endChild()) {
        Core::AttributePublisher::Revoke(*root, KReason::ATTR_NAME_UNAVAILABLE_REASON);
        Core::CapabilityPublisher::Publish(*root, arrays);
    }
    return root;
}

Common::shared_ptr<Core::Filter> WriteReplaceArray::pFilterImpl() const { return arrayTransformationFilter(this); }

}  // namespace Operations
