/*
 * Works out whether and how drives can be added to an array, offers those choices, and carries out
 * the one picked. The filter's verdict and the published capability tree both draw on expandInputs
 * and forEachWay, so a refusal and the choices shown rest on the same figures. Those figures are
 * read afresh from the device tree on each call; no state is kept in the class. The write itself
 * applies the named drives to a VirtualArray model and checks the resulting drive map.
 */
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
    // Changed together with bestGroups: the two describe one logical drive, and their quotient is
    // the stripe per parity group.
    unsigned short bestStripe = 0;
    unsigned short bestGroups = 1;
    unsigned int spreadStep = 1;
    unsigned int groupStep = 1;
    // A group count of 0, or more groups than drives, leaves no step to take.
    bool defined = true;
};

// Walks the array's logical drives and folds their group counts into common steps. With 12 data
// drives and two logical drives of 2 and 3 groups, spreadStep is lcm(2, 3) = 6 and groupStep is
// lcm(12/2, 12/3) = lcm(6, 4) = 12. An array without logical drives keeps both steps at 1.
GroupSteps groupStepsOf(const DevicePtr& array, unsigned short dataDrives) {
    GroupSteps steps;
    const Core::DeviceList drives = devicesOfType(array, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it) {
        const Core::Device& drive = **it;
        const bool hasGroups = drive.hasAttribute(LD::ATTR_NAME_PARITY_GROUP_COUNT);
        const unsigned short groups = hasGroups ? numberOf<unsigned short>(drive, LD::ATTR_NAME_PARITY_GROUP_COUNT) : 1;
        // Guards the divisions below: a count of 0 would divide by zero, and more groups than
        // drives would make dataDrives / groups 0. One unusable logical drive settles the answer
        // for the whole array, so the walk ends here.
        if (groups == 0 || groups > dataDrives) {
            steps.defined = false;
            return steps;
        }
        if (isParityLayout(drive)) {
            steps.parityPresent = true;
            const unsigned short stripe = numberOf<unsigned short>(drive, LD::ATTR_NAME_STRIPE_SIZE);
            // Both quotients are whole numbers, so a tie after rounding keeps the earlier drive: 7
            // over 2 groups gives 3 and does not replace 3 over 1. bestGroups starts at 1 so that
            // the first comparison has a valid divisor.
            if (stripe / groups > steps.bestStripe / steps.bestGroups) {
                steps.bestStripe = stripe;
                steps.bestGroups = groups;
            }
        }
        // A logical drive without the attribute counts as one group for the stripe above but puts
        // no demand on the steps.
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
    // The limit matters for parity layouts alone, and a holder that does not state one leaves the
    // offer as it is.
    if (!steps.parityPresent || !holder->hasPrivateAttribute(SS::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE)) return addable;
    const unsigned long long limit =
        holder->getPrivateValueFor(SS::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE).value<unsigned long long>();
    int total = dataDrives + addable;
    auto fullStripe = [&] {
        return static_cast<unsigned long long>(static_cast<long long>(total * steps.bestStripe / steps.bestGroups));
    };
    // Gives up one drive at a time until the stripe fits. With 4 data drives, 6 addable, a stripe
    // of 128 in one group and a limit of 1024, totals of 10 and 9 give 1280 and 1152; 8 gives
    // 1024, which fits, so 4 remain addable. The result is 0 when no added drive fits. The lambda
    // captures by reference and so sees each lowered total.
    while (fullStripe() > limit && addable > 0) {
        --total;
        --addable;
    }
    return addable;
}

// What every way of adding drives is measured against: the array's unassigned drives of its
// interface and at least its size, and its drive counts.
struct ExpandInputs {
    DevicePtr holder;
    bool byWholeGroups = false;
    Core::DeviceList fitting;
    unsigned short dataDrives = 0;
    unsigned short spareDrives = 0;
};

// False when the device is no array below a storage system: nothing is offered, and no reason given.
bool expandInputs(const DevicePtr& device, ExpandInputs& in) {
    // Expects a fresh ExpandInputs, since fitting is appended to and not cleared first. The holder
    // is filled in even when the answer is false.
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    in.holder = storageSystemFinder(device);
    if (array == nullptr || in.holder.get() == nullptr) return false;
    in.byWholeGroups = changesByWholeGroups(device);

    const Common::string interface = array->getValueFor(A::ATTR_NAME_INTERFACE);
    const unsigned long long blocksPerDrive =
        numberOf<unsigned long long>(*array, A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
    const Core::DeviceList unassigned = drivesWithDriveType(in.holder, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
    // The attribute is tested before it is read, so a drive that does not state its interface is
    // passed over. Larger drives qualify; smaller ones could not hold the blocks the array uses on
    // each member.
    for (Core::DeviceList::const_iterator it = unassigned.begin(); it != unassigned.end(); ++it)
        if ((*it)->hasAttribute(PD::ATTR_NAME_INTERFACE) && (*it)->getValueFor(PD::ATTR_NAME_INTERFACE) == interface &&
            numberOf<unsigned long long>(**it, PD::ATTR_NAME_TOTAL_BLOCKS) >= blocksPerDrive)
            in.fitting.push_back(*it);
    in.dataDrives = static_cast<unsigned short>(array->dataDriveList().count());
    // Spares take up places in the array but hold no part of the stripes, so they are kept apart
    // from dataDrives, which alone enters the group steps.
    in.spareDrives = static_cast<unsigned short>(array->spareDriveList().count());
    return true;
}

// One way of adding drives (spreading every group, or adding whole groups): the most drives it
// may add and its step, or the reason it offers none.
struct ExpandWay {
    const char* refusal = nullptr;
    unsigned short most = 0;
    unsigned int step = 1;
};

// Narrows the fitting drives by the full-stripe limit, then by the places left in the array. The
// flag spreading picks the step and nothing else; refusal and maximum come out the same for both
// ways.
ExpandWay wayOf(const DevicePtr& device, const ExpandInputs& in, bool spreading) {
    ExpandWay way;
    unsigned short addable = static_cast<unsigned short>(in.fitting.size());
    if (addable == 0) {
        way.refusal = Reason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVES_FOR_TRANSFORMATION_NOT_AVAILABLE;
        return way;
    }
    const GroupSteps steps = groupStepsOf(device, in.dataDrives);
    // The cap divides by figures gathered from the groups, so it is applied only when the steps
    // are defined.
    if (steps.defined) addable = cappedByFullStripe(in.holder, steps, in.dataDrives, addable);
    if (!steps.defined || addable < steps.spreadStep) {
        way.refusal = Reason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ENOUGH_DRIVES_FOR_PARITY_GROUPS;
        return way;
    }
    // With a maximum of 16, 10 data drives and 2 spares, 4 places are left, so 6 addable drives
    // are cut to 4. The subtraction relies on the array holding no more than the maximum.
    const unsigned short room = static_cast<unsigned short>(ConfigurationSupport::maxDrivesPerArray(in.holder) -
                                                            in.dataDrives - in.spareDrives);
    way.most = room < addable ? room : addable;
    // With 6 data drives in 2 groups, spreading goes in steps of 2, one drive for each group,
    // while whole groups go in steps of 3, the size of one group.
    way.step = spreading ? steps.spreadStep : steps.groupStep;
    return way;
}

// Hands `each(spreading, way)` the ways the array takes, spreading first; adding whole groups only
// where the controller changes layouts by whole groups.
template <typename Each>
void forEachWay(const DevicePtr& device, const ExpandInputs& in, Each&& each) {
    // The order is part of the contract: offeredWaysVerdict keeps the last refusal it is handed,
    // and the capability tree receives the types in this order.
    for (const bool spreading : {true, false})
        if (spreading || in.byWholeGroups) each(spreading, wayOf(device, in, spreading));
}

// What the offered tree's root answers: available when some way offers drives, else the reason of
// the last way refused.
Core::FilterReturn offeredWaysVerdict(const DevicePtr& device) {
    ExpandInputs in;
    // No refusal here means that this check has nothing to say; expandable has already turned away
    // a device that is no array.
    if (!expandInputs(device, in)) return Core::FilterReturn();
    bool offered = false;
    const char* refusal = nullptr;
    forEachWay(device, in, [&](bool, const ExpandWay& way) {
        offered = offered || way.refusal == nullptr;
        if (way.refusal != nullptr) refusal = way.refusal;
    });
    // The || binds before the ?:, so either condition alone gives the verdict without a reason.
    return offered || refusal == nullptr ? Core::FilterReturn() : Core::FilterReturn(refusal);
}

// An array without logical drives has nothing to lay out again and is refused before the other
// checks.
Core::FilterReturn expandable(const DevicePtr& device) {
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    if (array == nullptr || array->logicalDriveMap().count() == 0) return refusedUnknown();
    return Core::firstRefusal(
        [&] { return transformationPreconditions(device, device); }, [&] { return offeredWaysVerdict(device); },
        [&] {
            // wayOf gives no refusal for a full array, just a maximum of 0, so this case needs its
            // own check. Spares count: 14 data drives and 2 spares fill an array limited to 16.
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
                                    // Works on a copy, as &= changes its left side. For an array
                                    // of drives 1, 2, 3, naming 3 and 4 leaves 3 in shared and the
                                    // answer is false; naming 4 and 5 leaves it empty, and the
                                    // model must then hold exactly 1 to 5.
                                    shared &= added;
                                    PhysicalDriveMap expected = array.dataDriveList();
                                    expected |= added;
                                    model.Expand(added, byGroups);
                                    return shared.count() == 0 && model.dataDriveMap() == expected;
                                });
}

// Builds one type instance per offered way, with its drives and counts beneath it. A device that
// cannot be measured gets an empty root.
Common::shared_ptr<Core::Capability> WriteExpandArray::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr root(new Core::Capability());
    ExpandInputs in;
    if (!expandInputs(device, in)) return root;

    const CapabilityPtr types = closedTextClass(CM::ATTR_NAME_EXPAND_TYPE, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    forEachWay(device, in, [&](bool spreading, const ExpandWay& way) {
        // A refused way puts its reason on the root and adds no type, so types holds offered ways
        // only.
        if (way.refusal != nullptr) {
            setUnavailable(*root, way.refusal);
            return;
        }
        const char* type =
            spreading ? CM::ATTR_VALUE_EXPAND_TYPE_ORIGINAL : CM::ATTR_VALUE_EXPAND_TYPE_ADD_PARITY_GROUPS;
        const CapabilityPtr typeInstance = instance(type, spreading, false);
        const CapabilityPtr drives =
            classOf(UNIQUE_ID, CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE, CAP::ATTR_VALUE_CARDINALITY_MULTIPLE,
                    CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
        // Lists every fitting drive even when way.most is smaller: with 6 fitting and a maximum of
        // 4, the caller chooses which 4 of the 6 to add.
        for (Core::DeviceList::const_iterator it = in.fitting.begin(); it != in.fitting.end(); ++it)
            CapabilityPublisher::Publish(*drives, instance((*it)->getValueFor(UNIQUE_ID), false, false));
        publishDriveCounts(*drives, 1, way.most, way.step);
        CapabilityPublisher::Publish(*typeInstance, drives);
        CapabilityPublisher::Publish(*types, typeInstance);
    });
    publishOfferedWays(*root, types);
    return root;
}

Common::shared_ptr<Core::Filter> WriteExpandArray::pFilterImpl() const {
    return Core::makeVerdictFilter([](const DevicePtr& device) { return expandable(device); });
}

}  // namespace Operations
