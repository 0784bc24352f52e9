#include "operations/writemigratelogicaldrive.h"

#include "commands/devicecommandreturn.h"
#include "operations/transformation/stripe_layout.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "schema/raid_levels.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace TreeSearch;
using namespace TransformationSupport;
using CapabilityNodes::closedTextClass;
using CapabilityNodes::instance;
using Core::AttributePublisher;
using Core::CapabilityPublisher;
namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace SS = Interface::StorageMod::StorageSystem;
namespace OR = Interface::KELMMod::OperationReturn;
namespace CAP = Interface::KELMMod::Capability;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;

constexpr unsigned int kMostParityGroups = 254;

// What the logical drive, its array and its controller give every layout.
struct Inputs {
    unsigned long long space = 0;  // the drive's blocks and the array's free ones
    unsigned long long useable = 0;
    Common::string level;
    Common::string stripeText;
    unsigned short stripe = 0;
    unsigned char groups = 0;
    unsigned short drives = 0;
    unsigned short dataDrives = 0;  // of the present layout; 0 when it has no count
    unsigned int transformationCache = 0;
    bool hasFullStripeLimit = false;
    unsigned long long fullStripeLimit = 0;
};

// Whether a stripe of `stripe` blocks fits the new layout of `dataDrives` data drives over the
// array's drives. A stripe change needs transformation memory for both full stripes; a layout
// that gives no data-drive count cannot be measured and is not offered.
bool stripeKept(const Inputs& in, const Common::string& level, unsigned int groups, unsigned short dataDrives,
                unsigned short stripe) {
    if (dataDrives == 0) return false;
    if (in.useable / dataDrives * in.drives > in.space) return false;
    if (stripe != in.stripe) {
        const unsigned int multiple = Conversion::leastCommonMultiple(
            static_cast<unsigned int>(stripe) * dataDrives, static_cast<unsigned int>(in.stripe) * in.dataDrives);
        if (multiple == 0 || in.transformationCache < multiple) return false;
    }
    if (in.hasFullStripeLimit && !Schema::isWithoutParity(level)) {
        const unsigned long long divisor = Schema::fullStripeParts(level, groups);
        if (divisor == 0 || static_cast<unsigned long long>(in.drives) * stripe / divisor > in.fullStripeLimit)
            return false;
    }
    return true;
}

bool isDefault(const Core::Capability& node) {
    return hasText(node, CAP::ATTR_NAME_DEFAULT_VALUE, CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE);
}

void markDefault(Core::Capability& node) {
    AttributePublisher::Publish(node, Core::Attribute(CAP::ATTR_NAME_DEFAULT_VALUE, CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE),
                                false);
}

CapabilityPtr lastChild(const CapabilityPtr& node) {
    CapabilityPtr last;
    for (Core::Capability::const_iterator it = node->beginChild(); it != node->endChild(); ++it) last = *it;
    return last;
}

// Hands `kept(size node, size text)` each stripe size among the `offered` ones of `level` that fits
// the layout, in their order, until it answers true; whether it did.
template <typename Kept>
bool anyKeptStripe(const Inputs& in, const CapabilityPtr& offered, const Common::string& level, unsigned int groups,
                   unsigned short dataDrives, Kept&& kept) {
    if (offered.get() == nullptr) return false;
    for (Core::Capability::const_iterator it = offered->beginChild(); it != offered->endChild(); ++it) {
        const Common::string size = (*it)->getValueFor(LD::ATTR_NAME_STRIPE_SIZE);
        unsigned short stripe = 0;
        Conversion::toNumber(stripe, size);
        if (stripeKept(in, level, groups, dataDrives, stripe) && kept(**it, size)) return true;
    }
    return false;
}

// Hands `layout(groups, data drives)` each layout of `level` the array's drives allow, in order
// (each parity-group count of a grouped level, the one layout without groups otherwise), until it
// answers true; whether it did.
template <typename Layout>
bool anyLayout(const Inputs& in, const Common::string& level, Layout&& layout) {
    const bool grouped = Schema::hasParityGroups(level);
    const unsigned int first = grouped ? 2 : 0;
    for (unsigned int groups = first; grouped ? (groups < in.drives && groups <= kMostParityGroups) : groups == 0;
         ++groups) {
        unsigned short dataDrives = 0;
        if (!Schema::LogicalDrive::isDriveCountValidFor(level, in.drives, static_cast<unsigned char>(groups),
                                                        dataDrives))
            continue;
        if (layout(groups, dataDrives)) return true;
    }
    return false;
}

// The stripe sizes of one layout that fit; the controller's preferred one, or else the last kept,
// is the default. An empty pointer when none fits: most layouts of a level keep nothing, so the
// class is only built for a kept size.
CapabilityPtr keptStripes(const Inputs& in, const CapabilityPtr& offered, const Common::string& level,
                          unsigned int groups, unsigned short dataDrives) {
    CapabilityPtr stripes;
    bool anyDefault = false;
    anyKeptStripe(in, offered, level, groups, dataDrives,
                  [&](const Core::Capability& node, const Common::string& size) {
                      const bool preferred = isDefault(node);
                      anyDefault = anyDefault || preferred;
                      if (stripes.get() == nullptr)
                          stripes = closedTextClass(LD::ATTR_NAME_STRIPE_SIZE, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
                      CapabilityPublisher::Publish(
                          *stripes, instance(size, preferred, level == in.level && size == in.stripeText));
                      return false;
                  });
    if (!anyDefault && stripes.get() != nullptr) markDefault(*lastChild(stripes));
    return stripes;
}

CapabilityPtr offeredStripes(const CapabilityPtr& offer) {
    return childWith(offer, CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_STRIPE_SIZE);
}

// One offered level with the layouts of it that fit, or nothing when none does.
void addLevel(const Inputs& in, const CapabilityPtr& offer, const CapabilityPtr& levels) {
    const Common::string level = offer->getValueFor(LD::ATTR_NAME_RAID);
    const CapabilityPtr offered = offeredStripes(offer);
    CapabilityPtr levelInstance;
    CapabilityPtr groupClass;
    anyLayout(in, level, [&](unsigned int groups, unsigned short dataDrives) {
        const CapabilityPtr stripes = keptStripes(in, offered, level, groups, dataDrives);
        if (stripes.get() == nullptr) return false;
        if (levelInstance.get() == nullptr) levelInstance = instance(level, false, level == in.level);
        if (!Schema::hasParityGroups(level)) {
            CapabilityPublisher::Publish(*levelInstance, stripes);
            return false;
        }
        const CapabilityPtr groupInstance = instance(Conversion::toString(groups), groupClass.get() == nullptr,
                                                     level == in.level && groups == in.groups);
        if (groupClass.get() == nullptr) {
            groupClass = closedTextClass(LD::ATTR_NAME_PARITY_GROUP_COUNT, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
            CapabilityPublisher::Publish(*levelInstance, groupClass);
        }
        CapabilityPublisher::Publish(*groupInstance, stripes);
        CapabilityPublisher::Publish(*groupClass, groupInstance);
        return false;
    });
    if (levelInstance.get() != nullptr) CapabilityPublisher::Publish(*levels, levelInstance);
}

// Whether some offered level has a layout that keeps some stripe size: whether the offered tree
// would have any level, without building it.
bool anyLevelKept(const Inputs& in, const CapabilityPtr& offers) {
    for (Core::Capability::const_iterator it = offers->beginChild(); it != offers->endChild(); ++it) {
        const Common::string level = (*it)->getValueFor(LD::ATTR_NAME_RAID);
        const CapabilityPtr offered = offeredStripes(*it);
        if (anyLayout(in, level, [&](unsigned int groups, unsigned short dataDrives) {
                return anyKeptStripe(in, offered, level, groups, dataDrives,
                                     [](const Core::Capability&, const Common::string&) { return true; });
            }))
            return true;
    }
    return false;
}

// What the drive's layouts are measured against, and the levels its controller offers; false when
// it has no array, controller or offered levels, and so no layout to offer.
bool migrationInputs(const DevicePtr& device, Inputs& in, CapabilityPtr& offers) {
    const DevicePtr array = nearestAbove(device, A::ATTR_VALUE_TYPE_ARRAY);
    const Schema::Array* kind = dynamic_cast<const Schema::Array*>(array.get());
    if (device.get() == nullptr || kind == nullptr) return false;
    const DevicePtr holder = storageSystemFinder(array);
    const DevicePtr controller = firstOfType(holder, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    offers = supportedLevels(holder);
    if (controller.get() == nullptr || offers.get() == nullptr) return false;

    in.space = numberOf<unsigned long long>(*device, LD::ATTR_NAME_TOTAL_BLOCKS) +
               numberOf<unsigned long long>(*array, A::ATTR_NAME_FREE_BLOCKS);
    in.useable = numberOf<unsigned long long>(*device, LD::ATTR_NAME_USEABLE_BLOCKS);
    in.level = device->getValueFor(LD::ATTR_NAME_RAID);
    in.stripeText = device->getValueFor(LD::ATTR_NAME_STRIPE_SIZE);
    in.stripe = numberOf<unsigned short>(*device, LD::ATTR_NAME_STRIPE_SIZE);
    in.groups = numberOf<unsigned char>(*device, LD::ATTR_NAME_PARITY_GROUP_COUNT);
    in.drives = static_cast<unsigned short>(kind->dataDriveList().count());
    in.dataDrives = dataDriveCount(in.level, in.drives, in.groups);
    in.transformationCache = numberOf<unsigned int>(*controller, AC::ATTR_NAME_TRANSFORMATION_CACHE_SIZE);
    in.hasFullStripeLimit = holder->hasPrivateAttribute(SS::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE);
    if (in.hasFullStripeLimit)
        in.fullStripeLimit =
            holder->getPrivateValueFor(SS::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE).value<unsigned long long>();
    return true;
}

Core::FilterReturn migratable(const DevicePtr& device) {
    const DevicePtr array = nearestAbove(device, A::ATTR_VALUE_TYPE_ARRAY);
    return Core::firstRefusal(
        [&] { return transformationPreconditions(device, array); },
        [&] {
            Inputs in;
            CapabilityPtr offers;
            return migrationInputs(device, in, offers) && anyLevelKept(in, offers)
                       ? Core::FilterReturn()
                       : Core::FilterReturn(
                             Reason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_TRANSFORMATION_NOT_AVAILABLE);
        });
}

}  // namespace

WriteMigrateLogicalDrive::WriteMigrateLogicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteMigrateLogicalDrive::~WriteMigrateLogicalDrive() {}

Core::OperationReturn WriteMigrateLogicalDrive::visit(Schema::LogicalDrive& logicalDrive) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    // The layout is never guessed: a level or stripe size left out is asked for.
    for (const char* required : {LD::ATTR_NAME_RAID, LD::ATTR_NAME_STRIPE_SIZE})
        if (!hasArgument(required)) {
            DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, required, result);
            return result;
        }
    const DevicePtr array = nearestAbove(logicalDrive.getDevicePtr(), A::ATTR_VALUE_TYPE_ARRAY);
    if (array.get() == nullptr) return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    const unsigned short number = logicalDrive.logicalDriveNumber();
    const Common::string level = getArgValue(LD::ATTR_NAME_RAID);
    unsigned char groups = 0;
    if (hasArgument(LD::ATTR_NAME_PARITY_GROUP_COUNT))
        Conversion::toNumber(groups, getArgValue(LD::ATTR_NAME_PARITY_GROUP_COUNT));
    unsigned short stripe = 0;
    Conversion::toNumber(stripe, getArgValue(LD::ATTR_NAME_STRIPE_SIZE));
    return transformAndSave(array, [&](VirtualArray& model) { model.Migrate(number, level, groups, stripe); });
}

Common::shared_ptr<Core::Capability> WriteMigrateLogicalDrive::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr root(new Core::Capability());
    Inputs in;
    CapabilityPtr offers;
    if (!migrationInputs(device, in, offers)) return root;

    const CapabilityPtr levels = closedTextClass(LD::ATTR_NAME_RAID, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    for (Core::Capability::const_iterator it = offers->beginChild(); it != offers->endChild(); ++it)
        addLevel(in, *it, levels);
    const CapabilityPtr last = lastChild(levels);
    if (last.get() == nullptr) return root;
    markDefault(*last);
    CapabilityPublisher::Publish(*root, levels);
    return root;
}

Common::shared_ptr<Core::Filter> WriteMigrateLogicalDrive::pFilterImpl() const {
    return Core::makeVerdictFilter([](const DevicePtr& device) { return migratable(device); });
}

}  // namespace Operations
