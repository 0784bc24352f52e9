/*
 * Fills the free space of one array with logical drives until the array no longer offers to create
 * one. Each pass reads the choices of the create operation as a tree, walks down it from the RAID
 * level to the size, sets the values found as arguments, performs the creation and has the storage
 * system read again. The next pass depends on that reread, since it asks the array anew what it
 * offers. The choices published for this operation come from the same tree, cut down to the
 * levels.
 */
#include "operations/writeconfigureunusedspace.h"

#include "core/capabilityfinder.h"
#include "operations/configuration_support.h"
#include "operations/filters/creation_filters.h"
#include "schema/array.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace ConfigurationSupport;
using namespace TreeSearch;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace CAP = Interface::KELMMod::Capability;
namespace OR = Interface::KELMMod::OperationReturn;
const char* const kCreateLogicalDrive = Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_LOGICAL_DRIVE;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;

// A null node is handed back as it is, so lookups can be chained and a step missing on the way
// shows up as null at the end.
CapabilityPtr childWith(const CapabilityPtr& node, const char* name, const char* value) {
    if (node.get() == nullptr) return node;
    Core::CapabilityFinder finder(node);
    finder.Add(Core::Attribute(name, value));
    return finder.find();
}

// A node without children gives null like a missing node, because its first child must not be
// read.
CapabilityPtr firstChild(const CapabilityPtr& node) {
    if (node.get() == nullptr || node->beginChild() == node->endChild()) return CapabilityPtr();
    return *node->beginChild();
}

CapabilityPtr defaultChild(const CapabilityPtr& cls) {
    return childWith(cls, CAP::ATTR_NAME_DEFAULT_VALUE, CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE);
}

// The create operation is used without a test, so the caller has to make sure it is not null.
CapabilityPtr raidClassOf(const OperationPtr& create, const DevicePtr& array) {
    return childWith(create->getCapabilityPtr(array), CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_RAID);
}

// The arguments of the largest logical drive of the requested level, or of the default level
// when the array cannot take that one; false when the tree lacks a step of the way.
bool chooseArguments(const CapabilityPtr& tree, const OperationPtr& create, const Common::string& requested) {
    // Classes, which name an argument, alternate with the values offered for it. Each step down
    // takes the first child to reach the next class, then the default value in it: stripe size,
    // then sectors, then the size range.
    const CapabilityPtr levels = childWith(tree, CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_RAID);
    CapabilityPtr level = childWith(levels, LD::ATTR_NAME_RAID, requested.c_str());
    if (level.get() == nullptr) level = defaultChild(levels);
    if (level.get() == nullptr) return false;
    CapabilityPtr below = firstChild(level);
    // RAID 50 and 60 choose their parity groups before the stripe size.
    CapabilityPtr groups;
    if (below.get() != nullptr && hasText(*below, CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_PARITY_GROUP_COUNT)) {
        groups = defaultChild(below);
        // Without a default group count this becomes null, and so does the stripe size, so the
        // walk ends in false and no creation is tried without its parity groups.
        below = firstChild(groups);
    }
    const CapabilityPtr stripe = defaultChild(below);
    const CapabilityPtr sectors = defaultChild(firstChild(stripe));
    const CapabilityPtr size = firstChild(sectors);
    // Arguments are set only after the whole way has been found, so a false result never leaves
    // half a set behind.
    if (stripe.get() == nullptr || sectors.get() == nullptr || size.get() == nullptr) return false;
    // The level comes from the node found, not from the request, which may name one that the array
    // does not offer.
    setArgument(*create, LD::ATTR_NAME_RAID, level->getValueFor(LD::ATTR_NAME_RAID));
    if (groups.get() != nullptr)
        setArgument(*create, LD::ATTR_NAME_PARITY_GROUP_COUNT, groups->getValueFor(LD::ATTR_NAME_PARITY_GROUP_COUNT));
    setArgument(*create, LD::ATTR_NAME_STRIPE_SIZE, stripe->getValueFor(LD::ATTR_NAME_STRIPE_SIZE));
    setArgument(*create, LD::ATTR_NAME_SECTORS, sectors->getValueFor(LD::ATTR_NAME_SECTORS));
    // The upper end of the range makes the logical drive as large as the chosen stripe size and
    // sectors allow.
    setArgument(*create, LD::ATTR_NAME_USEABLE_BLOCKS, size->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE));
    // A controller without a usable cache is not asked to switch it.
    if (childWith(tree, CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_ARRAY_ACCELERATOR).get() != nullptr)
        setArgument(*create, LD::ATTR_NAME_ARRAY_ACCELERATOR, LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED);
    return true;
}

}  // namespace

WriteConfigureUnusedSpace::WriteConfigureUnusedSpace() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteConfigureUnusedSpace::~WriteConfigureUnusedSpace() {}

Core::OperationReturn WriteConfigureUnusedSpace::visit(Schema::Array& array) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    // Any text is a request: one that names no offered level takes the default.
    const Common::string requested = getArgValue(LD::ATTR_NAME_RAID);
    const DevicePtr self = array.getDevicePtr();
    const DevicePtr unit = storageSystemFinder(self);
    // Each pass makes one logical drive; more passes than the controller holds drives would mean
    // creations that report success and change nothing.
    unsigned int passesLeft = static_cast<const BMICDevice&>(array).maxLogicalUnits();
    while (result && array.hasOperation(kCreateLogicalDrive)) {
        // The count is tested before it is lowered: a maximum of 2 allows two creations, and a
        // third pass returns a failure. When the second creation uses up the space, the loop
        // condition ends the run first and it succeeds.
        if (passesLeft-- == 0) return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
        const OperationPtr create = offeredOperation(self, kCreateLogicalDrive);
        // An incomplete tree ends the run without a failure: the logical drives made so far stand,
        // and the result is still the success of the last pass.
        if (!chooseArguments(create->getCapabilityPtr(self), create, requested)) {
            create->ClearArgumentList();
            break;
        }
        result = array.perform(create);
        // The loop condition and the next choices are read from the tree, so going on after a
        // failed reread would mean working from the state before this creation.
        if (result && !reenumerated(unit)) result = Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    }
    return result;
}

Common::shared_ptr<Core::Capability> WriteConfigureUnusedSpace::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr tree(new Core::Capability());
    const CapabilityPtr levels =
        CapabilityNodes::closedTextClass(LD::ATTR_NAME_RAID, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    const OperationPtr create = device.get() != nullptr ? device->getOperation(kCreateLogicalDrive) : OperationPtr();
    const CapabilityPtr offered = create.get() != nullptr ? raidClassOf(create, device) : CapabilityPtr();
    // Just the level and its default mark are copied. Stripe size, sectors and size are left out,
    // because the run picks those itself.
    if (offered.get() != nullptr)
        for (Core::Capability::const_iterator it = offered->beginChild(); it != offered->endChild(); ++it) {
            const bool isDefault = hasText(**it, CAP::ATTR_NAME_DEFAULT_VALUE, CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE);
            Core::CapabilityPublisher::Publish(
                *levels, CapabilityNodes::instance((*it)->getValueFor(LD::ATTR_NAME_RAID), isDefault, false));
        }
    // Published even when no level was found, so the caller gets a RAID class without values, not
    // a tree without the class.
    Core::CapabilityPublisher::Publish(*tree, levels);
    return tree;
}

Common::shared_ptr<Core::Filter> WriteConfigureUnusedSpace::pFilterImpl() const {
    return Common::shared_ptr<Core::Filter>(new FilterConfigureUnusedSpace());
}

}  // namespace Operations
