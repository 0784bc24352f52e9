// The capability tree of creating a logical drive on an array: what the controller's RAID levels
// and stripe sizes become for the array's drives and free space.
#include "core/capabilityfinder.h"
#include "operations/configuration_support.h"
#include "operations/writecreatelogicaldrive.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/raid_levels.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace TreeSearch;
using CapabilityNodes::closedTextClass;
using CapabilityNodes::instance;
namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace SS = Interface::StorageMod::StorageSystem;
namespace CAP = Interface::KELMMod::Capability;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;
using Core::CapabilityPublisher;

// The smallest logical drives are two cylinders of 63 sectors, or four of 32, over 255 heads.
constexpr unsigned long long kMinimum63 = 32130;
// In blocks: 2 x 63 x 255 = 32130 for the constant above, and 4 x 32 x 255 = 32640 for this one.
constexpr unsigned long long kMinimum32 = 32640;
// The highest group count tried; it also fits the unsigned char that addLevel converts the count
// to.
constexpr unsigned int kMostParityGroups = 254;

// Callers take an empty result to mean that the controller does not offer the setting.
CapabilityPtr childWith(const CapabilityPtr& node, const char* name, const char* value) {
    Core::CapabilityFinder finder(node);
    finder.Add(Core::Attribute(name, value));
    return finder.find();
}

// Tested after each building step, so that a class with no choices in it is dropped instead of
// being offered.
bool hasChildren(const CapabilityPtr& node) { return node->beginChild() != node->endChild(); }

bool isDefault(const Core::Capability& node) {
    return hasText(node, CAP::ATTR_NAME_DEFAULT_VALUE, CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE);
}

// Marks this node alone and leaves its siblings as they are. A caller that moves the default must
// revoke the earlier mark, as geometries does.
void markDefault(Core::Capability& node) {
    Core::AttributePublisher::Publish(
        node, Core::Attribute(CAP::ATTR_NAME_DEFAULT_VALUE, CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE), false);
}

// What the array and its controller give every level.
struct Inputs {
    // Not owned: it points into the device passed to getCapabilityPtr and must not outlive that
    // call.
    Schema::Array* array = nullptr;
    DevicePtr controller;
    unsigned short dataDrives = 0;
    unsigned long long freeBlocks = 0;
    // Tells an absent limit from a limit of zero; fullStripeLimit counts only when this is true.
    bool hasFullStripeLimit = false;
    unsigned long long fullStripeLimit = 0;
    bool over2TB = false;
};

// The controller's own tree of levels and stripe sizes, as its unit's reader offers it.
CapabilityPtr controllerLevels(const DevicePtr& holder) {
    // The holder may be a controller or a storage system, and each offers its tree under a
    // different operation. Whatever is not an array controller is treated as a storage system.
    const char* reader = isOfType(*holder, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
                             ? AC::OPERATION_READ_ARRAY_CONTROLLER_INFO
                             : SS::OPERATION_READ_STORAGE_SYSTEM_INFO;
    const Common::shared_ptr<Core::DeviceOperation> operation = holder->getOperation(reader);
    if (operation.get() == nullptr) return CapabilityPtr();
    const CapabilityPtr tree = operation->getCapabilityPtr(holder);
    if (tree.get() == nullptr) return tree;
    // Of the whole tree only the class that describes the RAID attribute is needed; its children
    // are the levels.
    return childWith(tree, CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_RAID);
}

// The controller's safe limit bounds the full stripe of a level with parity.
bool fullStripeAllowed(const Inputs& in, const Common::string& level, unsigned int groups, unsigned short stripe) {
    if (!in.hasFullStripeLimit || Schema::isWithoutParity(level)) return true;
    const unsigned int divisor = Schema::fullStripeParts(level, groups);
    // Guards the division below: a level without a usable divisor is refused.
    if (divisor == 0) return false;
    // The product is formed in 64 bits and before the division, so it neither overflows nor loses
    // a remainder early. With 12 data drives, a stripe of 256 and a divisor of 2, 12 x 256 / 2 =
    // 1536 is compared with the limit.
    return static_cast<unsigned long long>(in.dataDrives) * stripe / divisor <= in.fullStripeLimit;
}

// The sectors class of one stripe size: "63" and "32" where the smallest drive fits, each with
// its size range; "32" is the default when it is offered.
CapabilityPtr geometries(const Inputs& in, unsigned short capacityDrives, unsigned short stripe) {
    const CapabilityPtr sectors = closedTextClass(LD::ATTR_NAME_SECTORS, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    const unsigned short alignment = Schema::LogicalDrive::maxStripeAlignment(*in.array, stripe);
    struct Geometry {
        unsigned char sectors;
        const char* text;
        unsigned long long minimum;
    };
    CapabilityPtr offered63;
    // The order matters: 63 comes first so that the pass for 32 can take the default away from it.
    for (const Geometry& g : {Geometry{63, "63", kMinimum63}, Geometry{32, "32", kMinimum32}}) {
        unsigned long long largest = 0;
        Schema::LogicalDrive::MaxUserSize(in.over2TB, true, in.freeBlocks, g.sectors, alignment, in.dataDrives,
                                          capacityDrives, largest, false);
        // Each geometry is judged by its own minimum: a largest size of 32500 blocks keeps 63
        // (32130) but drops 32 (32640).
        if (largest < g.minimum) continue;
        const CapabilityPtr geometry = instance(g.text, false, false);
        if (g.sectors == 63) offered63 = geometry;
        // Leaves one default in the class. When 32 is dropped this is not reached, and 63 keeps
        // its mark.
        if (g.sectors == 32 && offered63.get() != nullptr)
            Core::AttributePublisher::Revoke(*offered63, CAP::ATTR_NAME_DEFAULT_VALUE);
        markDefault(*geometry);
        const CapabilityPtr size(new Core::CapabilityClass(
            LD::ATTR_NAME_USEABLE_BLOCKS, CAP::ATTR_VALUE_INSTANCE_TYPE_BLOCK, CAP::ATTR_VALUE_CARDINALITY_SINGLE,
            CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_OPEN));
        const Common::string maximum = Conversion::toString(largest);
        Core::AttributePublisher::Publish(*size, Core::Attribute(CAP::ATTR_NAME_MAXIMUM_VALUE, maximum), false);
        Core::AttributePublisher::Publish(
            *size, Core::Attribute(CAP::ATTR_NAME_MINIMUM_VALUE, Conversion::toString(g.minimum)), false);
        CapabilityPublisher::Publish(*sectors, geometry);
        CapabilityPublisher::Publish(*geometry, size);
        // The range holds one instance, its upper end, which is flagged as the default.
        CapabilityPublisher::Publish(*size, instance(maximum, true, false));
    }
    return sectors;
}

// The stripe sizes of one level and group count that the array can take, the controller's
// default kept where it is offered, otherwise the largest.
CapabilityPtr stripeSizes(const Inputs& in, const CapabilityPtr& offer, const Common::string& level,
                          unsigned int groups, unsigned short capacityDrives) {
    const CapabilityPtr stripes = closedTextClass(LD::ATTR_NAME_STRIPE_SIZE, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    const CapabilityPtr controllerStripes = childWith(offer, CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_STRIPE_SIZE);
    // An empty class, not an empty pointer, goes back, so addLevel can test it with hasChildren
    // and skip the level.
    if (controllerStripes.get() == nullptr) return stripes;
    for (Core::Capability::const_iterator it = controllerStripes->beginChild(); it != controllerStripes->endChild();
         ++it) {
        const Common::string text = (*it)->getValueFor(LD::ATTR_NAME_STRIPE_SIZE);
        const unsigned short stripe = Conversion::toNumber<unsigned short>(text);
        // Done before the geometries are built, since a stripe size over the limit needs none.
        if (!fullStripeAllowed(in, level, groups, stripe)) continue;
        const CapabilityPtr sectors = geometries(in, capacityDrives, stripe);
        // No geometry reached its smallest size in the free space, so this stripe size cannot be
        // used on the array.
        if (!hasChildren(sectors)) continue;
        // Carries the controller's default mark over. The mark is lost when that stripe size was
        // skipped above, which is why the check below is needed.
        const CapabilityPtr size = instance(text, isDefault(**it), false);
        CapabilityPublisher::Publish(*size, sectors);
        CapabilityPublisher::Publish(*stripes, size);
    }
    bool anyDefault = false;
    for (Core::Capability::const_iterator it = stripes->beginChild(); it != stripes->endChild(); ++it)
        anyDefault = anyDefault || isDefault(**it);
    if (!anyDefault && hasChildren(stripes)) {
        Core::Capability::const_iterator last = stripes->beginChild();
        // Steps to the last child, which is the largest only as long as the controller lists its
        // stripe sizes in ascending order.
        for (Core::Capability::const_iterator it = stripes->beginChild(); it != stripes->endChild(); ++it) last = it;
        markDefault(**last);
    }
    return stripes;
}

// Adds one controller level to the RAID class, for every group count the array's drives allow.
void addLevel(const Inputs& in, const CapabilityPtr& offer, const CapabilityPtr& levels) {
    const Common::string level = offer->getValueFor(LD::ATTR_NAME_RAID);
    const bool grouped = Schema::hasParityGroups(level);
    CapabilityPtr groupClass;
    const unsigned int firstGroups = grouped ? 2 : 0;
    // A level without parity groups runs the body once, with a count of 0. A grouped level tries
    // each count from 2 to one below the number of data drives, and no more than 254: six drives
    // give 2, 3, 4 and 5.
    for (unsigned int groups = firstGroups;
         grouped ? groups < in.dataDrives && groups <= kMostParityGroups : groups == firstGroups; ++groups) {
        // Filled in by the check below and passed on to the size calculation, so it belongs to
        // this group count alone.
        unsigned short capacityDrives = 0;
        if (!Schema::LogicalDrive::isDriveCountValidFor(level, in.dataDrives, static_cast<unsigned char>(groups),
                                                        capacityDrives))
            continue;
        const CapabilityPtr stripes = stripeSizes(in, offer, level, groups, capacityDrives);
        // A group count with no usable stripe size is left out, and the loop goes on to the next.
        if (!hasChildren(stripes)) continue;
        const CapabilityPtr levelInstance = instance(level, false, false);
        if (grouped) {
            // The first count that passes creates the class and becomes its default, so the
            // default is the lowest usable count. Later passes add to the same class; that is why
            // a level instance that replaces an earlier one still holds the counts found before.
            const bool first = groupClass.get() == nullptr;
            if (first)
                groupClass = closedTextClass(LD::ATTR_NAME_PARITY_GROUP_COUNT, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
            const CapabilityPtr groupInstance = instance(Conversion::toString(groups), first, false);
            CapabilityPublisher::Publish(*groupInstance, stripes);
            CapabilityPublisher::Publish(*groupClass, groupInstance);
            CapabilityPublisher::Publish(*levelInstance, groupClass);
        } else {
            CapabilityPublisher::Publish(*levelInstance, stripes);
        }
        // A level offered again for a further group count replaces its earlier instance.
        CapabilityPublisher::Publish(*levels, levelInstance);
    }
}

// The accelerator is offered where a cache board is present and its battery was not pulled.
bool cacheUsable(const Core::Device& controller) {
    // Only the pulled battery rules the accelerator out; with a board present, any other cache
    // state leaves it on offer.
    return hasText(controller, AC::ATTR_NAME_CACHE_BOARD_PRESENT, AC::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE) &&
           !hasText(controller, AC::ATTR_NAME_CACHE_STATE, AC::ATTR_VALUE_CACHE_STATE_DISABLED_BATTERY_WAS_HOT_REMOVED);
}

}  // namespace

// Collects what the array and its controller allow, then narrows the controller's own levels down
// to those the array can take. Each early return hands back a tree without children, never an
// empty pointer, so callers can read it as nothing to offer.
Common::shared_ptr<Core::Capability> WriteCreateLogicalDrive::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr tree(new Core::Capability());
    Inputs in;
    // Gives null for a null device as well as for one that is not an array; both are caught two
    // lines below.
    in.array = dynamic_cast<Schema::Array*>(device.get());
    const DevicePtr holder = storageSystemFinder(device);
    if (in.array == nullptr || holder.get() == nullptr) return tree;
    // The search starts at the holder itself, so a holder that is a controller can be its own
    // result.
    in.controller = firstOfType(holder, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    const CapabilityPtr offers = controllerLevels(holder);
    if (in.controller.get() == nullptr || offers.get() == nullptr) return tree;
    in.dataDrives = static_cast<unsigned short>(in.array->dataDriveList().count());
    in.freeBlocks = numberOf<unsigned long long>(*in.array, Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS);
    // The limit is read from the holder, not from the controller found below it. The value is
    // fetched even when it is absent, and this flag keeps it from being used then.
    in.hasFullStripeLimit = holder->hasPrivateAttribute(AC::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE);
    in.fullStripeLimit =
        holder->getPrivateValueFor(AC::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE).value<unsigned long long>();
    const Schema::ArrayController* kind = dynamic_cast<const Schema::ArrayController*>(in.controller.get());
    // Stays false when the controller is not of the schema's class, so larger drives are offered
    // only on a clear yes.
    in.over2TB = kind != nullptr && kind->over2TBSupport();

    const CapabilityPtr levels = closedTextClass(LD::ATTR_NAME_RAID, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    for (Core::Capability::const_iterator it = offers->beginChild(); it != offers->endChild(); ++it)
        addLevel(in, *it, levels);
    // Without a usable level the accelerator is not offered either, as there is no logical drive
    // for it to serve.
    if (!hasChildren(levels)) return tree;
    CapabilityPublisher::Publish(*tree, levels);
    Core::Capability::const_iterator last = levels->beginChild();
    for (Core::Capability::const_iterator it = levels->beginChild(); it != levels->endChild(); ++it) last = it;
    // The last level in the class becomes the default, so the order in which the controller lists
    // its levels decides it.
    markDefault(**last);
    // The accelerator class hangs beside the RAID class at the top of the tree, so the choice does
    // not depend on the level; enabled is its default.
    if (cacheUsable(*in.controller)) {
        const CapabilityPtr accelerator =
            closedTextClass(LD::ATTR_NAME_ARRAY_ACCELERATOR, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
        CapabilityPublisher::Publish(*tree, accelerator);
        CapabilityPublisher::Publish(*accelerator, instance(LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, true, false));
        CapabilityPublisher::Publish(*accelerator, instance(LD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED, false, false));
    }
    return tree;
}

}  // namespace Operations
