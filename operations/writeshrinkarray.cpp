/*
 * Works out how many drives an array can give up and passes the actual removal to the shared
 * transformation code. An array can shrink by taking drives out of its groups or, where it changes
 * by whole groups, by dropping parity groups. For each way, the logical drives' minimums, steps
 * and sizes are combined into one answer, which getCapabilityPtr publishes with the member drives
 * to choose from. The visit method then applies the chosen removal to a model of the array.
 */
#include "operations/writeshrinkarray.h"

#include "core/deviceassociation.h"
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
namespace CAP = Interface::KELMMod::Capability;
namespace CM = Interface::ConfigMod::Array;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;

// A logical drive no shrink can keep: its level is not one a shrink knows, or its parity groups
// cannot be counted over the array's drives.
const unsigned short UNSHRINKABLE = 65535;

// Callers must expect null for a level name that the lookup does not know.
const Schema::RaidLevel* levelOf(const DevicePtr& drive) {
    return Schema::raidLevelNamed(drive->getValueFor(LD::ATTR_NAME_RAID));
}

bool isGrouped(const Schema::RaidLevel* level) {
    return level != nullptr && level->layout == Schema::DriveLayout::ParityGroups;
}

// The parity groups G of a RAID 50 or RAID 60 logical drive and the drives P of each; both 0
// when G is 0 or larger than the array's drives, which leaves no group to count.
struct Groups {
    unsigned short count = 0;
    unsigned short drives = 0;
};

Groups groupsOf(const DevicePtr& drive, const unsigned short& dataDriveCount) {
    Groups groups;
    const unsigned short count = numberOf<unsigned short>(*drive, LD::ATTR_NAME_PARITY_GROUP_COUNT);
    if (count == 0 || count > dataDriveCount) return groups;
    groups.count = count;
    // Twelve data drives in 3 groups give 4 drives for each group.
    groups.drives = static_cast<unsigned short>(dataDriveCount / count);
    return groups;
}

// Stops at 65535 instead of wrapping, since a wrapped product would look like a small, easily met
// minimum.
unsigned short clamped(unsigned int count) {
    return count > UNSHRINKABLE ? UNSHRINKABLE : static_cast<unsigned short>(count);
}

// The fewest data drives the array must keep for the logical drive: its level's, for each parity
// group kept; two whole groups when groups go.
unsigned short minimumDriveCount(const DevicePtr& drive, const unsigned short& dataDriveCount,
                                 const bool& removeParityGroups) {
    const Schema::RaidLevel* level = levelOf(drive);
    // A shrinkMinimum of 0 marks a level that cannot shrink. The value returned is so large that
    // no array can keep more drives than it asks for.
    if (level == nullptr || level->shrinkMinimum == 0) return UNSHRINKABLE;
    if (!isGrouped(level)) return level->shrinkMinimum;
    const Groups groups = groupsOf(drive, dataDriveCount);
    if (groups.count == 0) return UNSHRINKABLE;
    // With 12 drives in 3 groups of 4, removing groups must leave 2 x 4 = 8 drives. Keeping the
    // groups needs 3 times the level's minimum, so 9 if that minimum is 3.
    if (removeParityGroups) return clamped(groups.drives * 2u);
    return clamped(groups.count * static_cast<unsigned int>(level->shrinkMinimum));
}

// The step in which drives may leave the array for the logical drive: a mirror's pairs, a drive
// of each parity group or a whole group.
unsigned short moduloDriveCount(const DevicePtr& drive, const unsigned short& dataDriveCount,
                                const bool& removeParityGroups) {
    const Schema::RaidLevel* level = levelOf(drive);
    // A step of 1 has no effect on the common multiple; such a drive is refused through
    // minimumDriveCount instead.
    if (level == nullptr || level->shrinkMinimum == 0) return 1;
    if (level->layout == Schema::DriveLayout::Mirrored) return 2;
    if (!isGrouped(level)) return 1;
    const Groups groups = groupsOf(drive, dataDriveCount);
    if (groups.count == 0) return 1;
    // For 12 drives in 3 groups of 4, whole groups leave in steps of 4, while thinning the groups
    // takes one drive from each, so steps of 3.
    return removeParityGroups ? groups.drives : groups.count;
}

// How many drives one way of shrinking lets go: in steps of `step`, from `step` up to `most`.
struct Removable {
    bool offered = false;
    unsigned int step = 1;
    unsigned short most = 0;
};

Removable removableDrives(const Core::DeviceList& logicalDrives, const Schema::Array& array,
                          const unsigned short& dataDriveCount, const bool& removeParityGroups) {
    // Starting at 1 keeps at least one drive even when the array has no logical drives.
    unsigned short keep = 1;
    unsigned int step = 1;
    unsigned long long needed = 0;
    for (Core::DeviceList::const_iterator it = logicalDrives.begin(); it != logicalDrives.end(); ++it) {
        const unsigned short minimum = minimumDriveCount(*it, dataDriveCount, removeParityGroups);
        if (minimum > keep) keep = minimum;
        // The removal must suit each logical drive at once, so the steps combine by common
        // multiple: steps of 2 and 3 allow only multiples of 6. The minimums combine by taking the
        // largest.
        step = Conversion::leastCommonMultiple(step, moduloDriveCount(*it, dataDriveCount, removeParityGroups));
        needed += numberOf<unsigned long long>(**it, LD::ATTR_NAME_TOTAL_BLOCKS);
    }
    Removable removable;
    removable.step = step;
    // A step wider than the drives leaves no whole step to take.
    const unsigned int whole = step == 0 ? 0 : dataDriveCount / step * step;
    // Only the space left after the RIS blocks counts towards holding the logical drives.
    const unsigned long long perDrive =
        numberOf<unsigned long long>(array, A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE) -
        numberOf<unsigned int>(array, A::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE);
    // Held in a wider type than keep, so adding steps cannot wrap at 65535. The count grows by
    // whole steps until the remaining drives can hold all the blocks.
    unsigned int kept = keep;
    while (kept < whole && needed > perDrive * kept) kept += step;
    // An UNSHRINKABLE drive ends here too, since 65535 is never below whole.
    if (kept >= whole) return removable;
    removable.offered = true;
    // With 12 drives, step 2, a minimum of 3 and data that needs 5 drives, kept goes from 3 to 5
    // and most is (12 - 5) / 2 * 2 = 6.
    removable.most = static_cast<unsigned short>((dataDriveCount - kept) / step * step);
    return removable;
}

}  // namespace

WriteShrinkArray::WriteShrinkArray() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteShrinkArray::~WriteShrinkArray() {}

Core::OperationReturn WriteShrinkArray::visit(Schema::Array& array) {
    // The helper receives the argument's name and the value that stands for removing groups; the
    // lambda adds only the shrink itself.
    return transformNamedDrives(*this, array.getDevicePtr(), CM::ATTR_NAME_SHRINK_TYPE,
                                CM::ATTR_VALUE_SHRINK_TYPE_REMOVE_PARITY_GROUPS,
                                [](VirtualArray& model, const PhysicalDriveMap& removed, bool byGroups) {
                                    model.Shrink(removed, byGroups);
                                    return true;
                                });
}

Common::shared_ptr<Core::Capability> WriteShrinkArray::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr root(new Core::Capability());
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    if (array == nullptr) return root;
    const bool byWholeGroups = changesByWholeGroups(device);
    const unsigned short dataDrives = static_cast<unsigned short>(array->dataDriveList().count());
    const Core::DeviceList logicalDrives = devicesOfType(device, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);

    const CapabilityPtr types = closedTextClass(CM::ATTR_NAME_SHRINK_TYPE, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    for (const bool removeGroups : {false, true}) {
        // Parity groups can be dropped only where the array changes by whole groups, so other
        // arrays skip this way without a reason being recorded.
        if (removeGroups && !byWholeGroups) continue;
        const Removable removable = removableDrives(logicalDrives, *array, dataDrives, removeGroups);
        if (!removable.offered) {
            // The reason goes on the root, and the loop carries on because the other way may still
            // be possible.
            setUnavailable(*root, Reason::ATTR_VALUE_UNAVAILABLE_REASON_MINIMUM_PHYSICAL_DRIVES_REACHED);
            continue;
        }
        const char* type =
            removeGroups ? CM::ATTR_VALUE_SHRINK_TYPE_REMOVE_PARITY_GROUPS : CM::ATTR_VALUE_SHRINK_TYPE_ORIGINAL;
        // Lets the group removal take the first flag when the ordinary way was not offered, so the
        // first way published always carries it.
        const bool first = types->beginChild() == types->endChild();
        const CapabilityPtr typeInstance = instance(type, !removeGroups || first, false);
        const CapabilityPtr drives =
            classOf(UNIQUE_ID, CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE, CAP::ATTR_VALUE_CARDINALITY_MULTIPLE,
                    CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
        // The drives are offered by unique identifier. Without the association none are listed,
        // but the permitted counts are still published.
        if (device->hasAssociation(A::ASSOCIATION_DATA_DRIVE)) {
            const Common::shared_ptr<Core::DeviceAssociation> members =
                device->getAssociation(A::ASSOCIATION_DATA_DRIVE);
            for (Core::DeviceIterator it = members->beginDevice(); it != members->endDevice(); ++it)
                CapabilityPublisher::Publish(*drives, instance((*it)->getValueFor(UNIQUE_ID), false, false));
        }
        // For step 2 and most 6 the permitted counts are 2, 4 and 6.
        publishDriveCounts(*drives, removable.step, removable.most, removable.step);
        CapabilityPublisher::Publish(*typeInstance, drives);
        CapabilityPublisher::Publish(*types, typeInstance);
    }
    // Runs after the loop, when types holds each way that was offered and may also be empty.
    publishOfferedWays(*root, types);
    return root;
}

Common::shared_ptr<Core::Filter> WriteShrinkArray::pFilterImpl() const { return arrayTransformationFilter(this); }

}  // namespace Operations
