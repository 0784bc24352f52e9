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

// The stripe sizes of one layout, among the `offered` ones of `level`, that fit; the controller's
// preferred one, or else the last kept, is the default. An empty pointer when none fits: most
// layouts of a level keep nothing, so the class is only built for a kept size.
CapabilityPtr keptStripes(const Inputs& in, const CapabilityPtr& offered, const Common::string& level,
                          unsigned int groups, unsigned short dataDrives) {
    CapabilityPtr stripes;
    if (offered.get() == nullptr) return stripes;
    bool anyDefault = false;
    for (Core::Capability::const_iterator it = offered->beginChild(); it != offered->endChild(); ++it) {
        const Common::string size = (*it)->getValueFor(LD::ATTR_NAME_STRIPE_SIZE);
        unsigned short stripe = 0;
        Conversion::toNumber(stripe, size);
        if (!stripeKept(in, level, groups, dataDrives, stripe)) continue;
        const bool preferred = isDefault(**it);
        anyDefault = anyDefault || preferred;
        if (stripes.get() == nullptr)
            stripes = closedTextClass(LD::ATTR_NAME_STRIPE_SIZE, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
        CapabilityPublisher::Publish(*stripes, instance(size, preferred, level == in.level && size == in.stripeText));
    }
    if (!anyDefault && stripes.get() != nullptr) markDefault(*lastChild(stripes));
    return stripes;
}

// One offered level with the layouts of it that fit, or nothing when none does.
void addLevel(const Inputs& in, const CapabilityPtr& offer, const CapabilityPtr& levels) {
    const Common::string level = offer->getValueFor(LD::ATTR_NAME_RAID);
    const bool grouped = Schema::hasParityGroups(level);
    const CapabilityPtr offered = childWith(offer, CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_STRIPE_SIZE);
    CapabilityPtr levelInstance;
    CapabilityPtr groupClass;
    const unsigned int first = grouped ? 2 : 0;
    for (unsigned int groups = first; grouped ? (groups < in.drives && groups <= kMostParityGroups) : groups == 0;
         ++groups) {
        unsigned short dataDrives = 0;
        if (!Schema::LogicalDrive::isDriveCountValidFor(level, in.drives, static_cast<unsigned char>(groups),
                                                        dataDrives))
            continue;
        const CapabilityPtr stripes = keptStripes(in, offered, level, groups, dataDrives);
        if (stripes.get() == nullptr) continue;
        if (levelInstance.get() == nullptr) levelInstance = instance(level, false, level == in.level);
        if (!grouped) {
            CapabilityPublisher::Publish(*levelInstance, stripes);
            break;
        }
        const CapabilityPtr groupInstance = instance(Conversion::toString(groups), groupClass.get() == nullptr,
                                                     level == in.level && groups == in.groups);
        if (groupClass.get() == nullptr) {
            groupClass = closedTextClass(LD::ATTR_NAME_PARITY_GROUP_COUNT, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
            CapabilityPublisher::Publish(*levelInstance, groupClass);
        }
        CapabilityPublisher::Publish(*groupInstance, stripes);
        CapabilityPublisher::Publish(*groupClass, groupInstance);
    }
    if (levelInstance.get() != nullptr) CapabilityPublisher::Publish(*levels, levelInstance);
}

Core::FilterReturn migratable(WriteMigrateLogicalDrive& operation, const DevicePtr& device) {
    const DevicePtr array = nearestAbove(device, A::ATTR_VALUE_TYPE_ARRAY);
    return Core::firstRefusal(
        [&] { return transformationPreconditions(device, array); },
        [&] {
            const CapabilityPtr tree = operation.getCapabilityPtr(device);
            return tree->beginChild() != tree->endChild()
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
    const DevicePtr array = nearestAbove(device, A::ATTR_VALUE_TYPE_ARRAY);
    const Schema::Array* kind = dynamic_cast<const Schema::Array*>(array.get());
    if (device.get() == nullptr || kind == nullptr) return root;
    const DevicePtr holder = storageSystemFinder(array);
    const DevicePtr controller = firstOfType(holder, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    const CapabilityPtr offers = supportedLevels(holder);
    if (controller.get() == nullptr || offers.get() == nullptr) return root;

    Inputs in;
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
    WriteMigrateLogicalDrive* operation = const_cast<WriteMigrateLogicalDrive*>(this);
    return Core::makeVerdictFilter([operation](const DevicePtr& device) { return migratable(*operation, device); });
}

}  // namespace Operations
