/*
 * Builds the tree that every diagnostic report is made of, and the association maps that point
 * from a report to other devices. A report starts with beginReport, which publishes the root into
 * the result and returns the same shared node. Readers then append structures and members below
 * it, so what they add later is still part of the published report. Each node holds its values as
 * one map inside an attribute value, and changing a key means replacing the whole map. The
 * functions after the namespace name a device by unique id, device number or logical drive number,
 * converting legacy drive indexes where needed.
 */
#include "diagnostics/diagnostictree.h"

#include "common/conversion.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "diagnostics/diagnosticmodnames.h"
#include "schema/kindframe.h"
#include "schema/storagemodnames.h"

namespace DiagnosticTree {

namespace Composite = Interface::DiagnosticMod::AttributeComposite;

NodePtr makeNode(const char* kind, const ValueMap& values) {
    return NodePtr(new Core::AttributeComposite(Common::string(kind), Core::AttributeValue(values)));
}

// The parent shares the node that is returned, so values stored and children added afterwards show
// up in the tree.
NodePtr appendNode(const NodePtr& parent, const char* kind, const ValueMap& values) {
    NodePtr node = makeNode(kind, values);
    Core::AttributeCompositePublisher::PublishAttributeComposite(*parent, node);
    return node;
}

ValueMap valuesOf(const Core::AttributeComposite& node) { return node.second; }

// The map read from a node is a copy, so changing it alone would have no effect on the tree; the
// last line puts it back. Several keys cost one full copy each, which is why the builders below
// fill a map first where they can.
void storeValue(const NodePtr& node, const char* key, const Core::AttributeValue& value) {
    ValueMap values = valuesOf(*node);
    values[Common::string(key)] = value;
    node->second = Core::AttributeValue(values);
}

// Compares the name stored in each child's value map, not the node's kind, and does not descend
// into grandchildren. When two children share a name, the earlier one wins.
NodePtr findComposite(const NodePtr& parent, const char* name) {
    const Common::string wanted(name);
    for (Core::AttributeComposite::ChildIterator child = parent->beginChild(); child != parent->endChild(); ++child) {
        const ValueMap values = valuesOf(**child);
        ValueMap::const_iterator named = values.find(Common::string(Composite::ATTR_NAME_NAME));
        // Children without a name entry are passed over.
        if (named != values.end() && Common::string(named->second) == wanted) return *child;
    }
    // Callers can append to the returned node without a null check, but a misspelled name then
    // loses their rows silently.
    return NodePtr(new Core::AttributeComposite());
}

NodePtr appendStructure(const NodePtr& parent, const char* structure, const char* variation) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_NAME)] = Core::AttributeValue(Common::string(structure));
    // Without a variation the key is left out altogether, rather than stored with an empty value.
    if (variation != nullptr)
        values[Common::string(Composite::ATTR_NAME_VARIATION)] = Core::AttributeValue(Common::string(variation));
    return appendNode(parent, Composite::ATTR_NAME_STRUCTURE, values);
}

// The size comes as a ready attribute value so that the caller decides its integer type.
NodePtr appendMember(const NodePtr& parent, const char* type, const Core::AttributeValue& size, const char* name,
                     const Common::string& value) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_TYPE)] = Core::AttributeValue(Common::string(type));
    values[Common::string(Composite::ATTR_NAME_SIZE)] = size;
    values[Common::string(Composite::ATTR_NAME_NAME)] = Core::AttributeValue(Common::string(name));
    values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(value);
    return appendNode(parent, Composite::ATTR_NAME_MEMBER, values);
}

NodePtr appendMember(const NodePtr& parent, const char* type, unsigned int size, unsigned int offset, const char* name,
                     const Common::string& value) {
    const NodePtr member = appendMember(parent, type, Core::AttributeValue(size), name, value);
    // The member is already in the tree here; the offset reaches it because the node is shared.
    storeValue(member, Composite::ATTR_NAME_OFFSET, Core::AttributeValue(offset));
    return member;
}

namespace {

// The result receives the shared pointer to the root before the root has any children. Callers
// must fill the node returned here, since a copy of it would not be part of the result.
NodePtr publishRoot(Core::OperationReturn& result, const ValueMap& values) {
    NodePtr root = makeNode(Composite::ATTR_NAME_DIAGNOSTIC_DATA, values);
    Core::AttributePublisher::Publish(
        result, Core::Attribute(Composite::ATTR_NAME_DIAGNOSTIC_DATA, Core::AttributeValue(root)), false);
    return root;
}

}  // namespace

NodePtr beginReport(Core::OperationReturn& result, const char* type, const Core::Device& device) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_TYPE)] = Core::AttributeValue(Common::string(type));
    values[Common::string(Composite::ATTR_NAME_ASSOCIATION)] = Core::AttributeValue(uniqueIDAssociation(device));
    return publishRoot(result, values);
}

NodePtr beginReport(Core::OperationReturn& result) { return publishRoot(result, ValueMap()); }

}  // namespace DiagnosticTree

using DiagnosticTree::ValueMap;

// The key is both the attribute read from the device and the name it is stored under.
ValueMap uniqueIDAssociation(const Core::Device& device) {
    const char* const key = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
    ValueMap association;
    association[Common::string(key)] = Core::AttributeValue(device.getValueFor(key));
    return association;
}

ValueMap deviceNumberAssociationBig(const unsigned short& number) {
    ValueMap association;
    association[Common::string(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DEVICE_NUMBER)] =
        Core::AttributeValue(number);
    return association;
}

// Takes a legacy index and converts it first, while the "Big" form above stores the number as
// given.
ValueMap deviceNumberAssociationSmall(const unsigned short& number, Common::shared_ptr<Core::Device> device) {
    return deviceNumberAssociationBig(shiftedDeviceNumber(number, device));
}

// A drive number alone does not say what kind of device it counts, so the map carries the type as
// well.
ValueMap logicalDriveAssociation(const unsigned short& number) {
    ValueMap association;
    association[Common::string(Interface::KELMMod::Device::ATTR_NAME_TYPE)] =
        Core::AttributeValue(Common::string(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE));
    association[Common::string(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER)] =
        Core::AttributeValue(number);
    return association;
}

// Splits the legacy index into bus and target, seven targets to a bus, and rebuilds it with the
// controller's own port width. With 15 drives per port, index 16 is port 2, target 2, and becomes
// 2 * 15 + 2 = 32. Indexes 0 to 6 lie on port 0 and stay unchanged.
unsigned short shiftedDeviceNumber(const unsigned short& number, Common::shared_ptr<Core::Device> device) {
    namespace AC = Interface::StorageMod::ArrayController;
    // The search has to start at the anchor because the given device may lie beside or below the
    // controller, where a downward search from the device itself would miss it.
    const Common::shared_ptr<Core::Device> scope = Schema::anchorAtOrAbove(device);
    if (scope.get() == nullptr) return number;
    Core::DeviceFinder finder(scope);
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    const Common::shared_ptr<Core::Device> controller = finder.find(Core::DeviceFinder::DOWN);
    if (controller.get() == nullptr || !controller->hasAttribute(AC::ATTR_NAME_DRIVES_PER_PORT)) return number;
    unsigned short drivesPerPort = 0;
    Conversion::toNumber(drivesPerPort, controller->getValueFor(AC::ATTR_NAME_DRIVES_PER_PORT));
    const unsigned short port = static_cast<unsigned short>(number / 7);
    const unsigned short target = static_cast<unsigned short>(number % 7);
    return static_cast<unsigned short>(port * drivesPerPort + target);
}
