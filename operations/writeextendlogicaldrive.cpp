/*
 * Offers and carries out the growth of a logical drive within its array. growsFromTo yields the
 * present and largest sizes, and both the filter and the capability tree depend on it. The write
 * asks for that same tree again to learn the largest size, adjusts a request close to it, applies
 * the new size to a VirtualArray model and then triggers a bus rescan. Sizes are counted in blocks
 * throughout.
 */
#include "operations/writeextendlogicaldrive.h"

#include "commands/devicecommandreturn.h"
#include "commands/ports/scsidevice.h"
#include "operations/filters/creation_filters.h"
#include "operations/transformation/stripe_layout.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace TreeSearch;
using namespace TransformationSupport;
using CapabilityNodes::classOf;
using CapabilityNodes::instance;
namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace CAP = Interface::KELMMod::Capability;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;

// Requests within the same mebibyte as the largest size are taken as that size.
constexpr unsigned int kGranularityShift = 11;

// The largest size the logical drive may take: its own blocks and the array's free ones, in
// whole stripes over the array's data drives, whole cylinders below the boot boundary, and
// within 2^32 - 1 blocks unless the controller can address more.
unsigned long long largestSize(const Core::Device& logicalDrive, const Core::Device& array,
                               const DevicePtr& controller) {
    // An array of another type leaves drives at 0, which ends in a largest size of 0 below.
    const Schema::Array* kind = dynamic_cast<const Schema::Array*>(&array);
    const unsigned short drives = kind != nullptr ? static_cast<unsigned short>(kind->dataDriveList().count()) : 0;
    const Common::string level = logicalDrive.getValueFor(LD::ATTR_NAME_RAID);
    const unsigned char sectors = numberOf<unsigned char>(logicalDrive, LD::ATTR_NAME_SECTORS);
    const unsigned short stripe = Schema::LogicalDrive::maxStripeAlignment(
        logicalDrive, numberOf<unsigned short>(logicalDrive, LD::ATTR_NAME_STRIPE_SIZE));
    const unsigned char groups = numberOf<unsigned char>(logicalDrive, LD::ATTR_NAME_PARITY_GROUP_COUNT);
    const unsigned short dataDrives = dataDriveCount(level, drives, groups);
    // Growing reuses the blocks the drive already occupies: 1000 blocks of its own and 500 free
    // give 1500 to lay out. This is raw space, before parity is taken off.
    const unsigned long long space = numberOf<unsigned long long>(logicalDrive, LD::ATTR_NAME_TOTAL_BLOCKS) +
                                     numberOf<unsigned long long>(array, A::ATTR_NAME_FREE_BLOCKS);
    const Schema::ArrayController* unit = dynamic_cast<const Schema::ArrayController*>(controller.get());
    // Without a controller to ask, the answer is false and the 2^32 - 1 block limit holds.
    const bool over2TB = unit != nullptr && unit->over2TBSupport();
    unsigned long long largest = 0;
    // A geometry with nothing to divide by offers nothing.
    if (drives == 0 || stripe == 0) return largest;
    // Writes its answer into largest, which starts at 0 so that an unusable geometry reads as no
    // room: no present size is below 0.
    Schema::LogicalDrive::MaxUserSize(over2TB, true, space, sectors, stripe, drives, dataDrives, largest, false);
    return largest;
}

// Finds the size class that getCapabilityPtr publishes, by the attribute name it carries. The
// caller must allow for a null result, as a drive that cannot grow has no such class.
CapabilityPtr sizeClassOf(const CapabilityPtr& root) {
    return childWith(root, CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_USEABLE_BLOCKS);
}

// The drive's present size and the largest it may take; false when it has no array, no free
// space or no size to start from, or cannot grow.
bool growsFromTo(const DevicePtr& device, unsigned long long& present, unsigned long long& largest) {
    // The two sizes are written only once the array and both attributes are found, so callers set
    // them to 0 beforehand.
    const DevicePtr array = nearestAbove(device, A::ATTR_VALUE_TYPE_ARRAY);
    if (device.get() == nullptr || array.get() == nullptr || !array->hasAttribute(A::ATTR_NAME_FREE_BLOCKS) ||
        !device->hasAttribute(LD::ATTR_NAME_USEABLE_BLOCKS))
        return false;
    const DevicePtr controller = firstOfType(storageSystemFinder(device), AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    present = numberOf<unsigned long long>(*device, LD::ATTR_NAME_USEABLE_BLOCKS);
    largest = largestSize(*device, *array, controller);
    // Strictly less: a drive already at its largest size has nothing to gain and counts as unable
    // to grow.
    return present < largest;
}

Core::FilterReturn extendable(const DevicePtr& device) {
    const DevicePtr array = nearestAbove(device, A::ATTR_VALUE_TYPE_ARRAY);
    return Core::firstRefusal(
        [&] { return transformationPreconditions(device, array); },
        [&] {
            unsigned long long present = 0, largest = 0;
            // The array is also held to the filter for creating a logical drive. The && keeps that
            // filter from running unless growsFromTo has succeeded, which requires an array to
            // exist. Either failure gives the same reason.
            const bool room = growsFromTo(device, present, largest) && FilterCreateLogicalDrive(true).apply(array);
            return room ? Core::FilterReturn()
                        : Core::FilterReturn(
                              Reason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_TRANSFORMATION_NOT_AVAILABLE);
        });
}

}  // namespace

WriteExtendLogicalDrive::WriteExtendLogicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteExtendLogicalDrive::~WriteExtendLogicalDrive() {}

Core::OperationReturn WriteExtendLogicalDrive::visit(Schema::LogicalDrive& logicalDrive) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    // No size is ever guessed.
    if (!hasArgument(LD::ATTR_NAME_USEABLE_BLOCKS)) {
        DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, LD::ATTR_NAME_USEABLE_BLOCKS,
                                             result);
        return result;
    }
    const DevicePtr self = logicalDrive.getDevicePtr();
    const DevicePtr array = nearestAbove(self, A::ATTR_VALUE_TYPE_ARRAY);
    // The new layout is saved through the array, so a drive without one cannot be extended.
    if (array.get() == nullptr) return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    const DevicePtr holder = storageSystemFinder(array);
    unsigned long long requested = 0;
    Conversion::toNumber(requested, getArgValue(LD::ATTR_NAME_USEABLE_BLOCKS));
    const unsigned short number = logicalDrive.logicalDriveNumber();

    // The tree is built again at the time of writing, so the largest size reflects the array as it
    // is now. With no size class the request goes on unchanged.
    const CapabilityPtr sizes = sizeClassOf(getCapabilityPtr(self));
    if (sizes.get() != nullptr) {
        unsigned long long largest = 0;
        Conversion::toNumber(largest, sizes->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE));
        // A shift of 11 compares in units of 2048 blocks. With a largest size of 1000000, unit
        // 488, a request of 999500 is also in unit 488 and becomes 1000000, while 999000 is in
        // unit 487 and stays. A request slightly above the largest, such as 1000100, is brought
        // down to it in the same way.
        if (requested >> kGranularityShift == largest >> kGranularityShift) requested = largest;
    }
    result = transformAndSave(array, [&](VirtualArray& model) { model.Extend(number, requested); });
    // The host learns the new size from a rescan, whatever the controller answered.
    if (const SCSIDevice* bus = dynamic_cast<const SCSIDevice*>(holder.get())) bus->rescanScsiBus();
    return result;
}

Common::shared_ptr<Core::Capability> WriteExtendLogicalDrive::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr root(new Core::Capability());
    unsigned long long present = 0, largest = 0;
    // The empty root is what visit later sees as having no size class.
    if (!growsFromTo(device, present, largest)) return root;

    // The open range lets a caller ask for sizes between the minimum and maximum; the two
    // instances mark the present size and the default.
    const CapabilityPtr sizes =
        classOf(LD::ATTR_NAME_USEABLE_BLOCKS, CAP::ATTR_VALUE_INSTANCE_TYPE_BLOCK, CAP::ATTR_VALUE_CARDINALITY_SINGLE,
                CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_OPEN);
    const Common::string presentText = device->getValueFor(LD::ATTR_NAME_USEABLE_BLOCKS);
    AttributePublisher::Publish(*sizes, Core::Attribute(CAP::ATTR_NAME_MAXIMUM_VALUE, Conversion::toString(largest)),
                                false);
    AttributePublisher::Publish(*sizes, Core::Attribute(CAP::ATTR_NAME_MINIMUM_VALUE, presentText), false);
    CapabilityPublisher::Publish(*sizes, instance(presentText, false, true));
    CapabilityPublisher::Publish(*sizes, instance(Conversion::toString(largest), true, false));
    CapabilityPublisher::Publish(*root, sizes);
    return root;
}

Common::shared_ptr<Core::Filter> WriteExtendLogicalDrive::pFilterImpl() const {
    return Core::makeVerdictFilter([](const DevicePtr& device) { return extendable(device); });
}

}  // namespace Operations
