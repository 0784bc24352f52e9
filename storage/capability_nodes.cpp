/*
 * Makes capability nodes one at a time, each a fresh object owned by the shared pointer returned;
 * nothing is kept between calls. A class node states what an argument accepts, and an instance
 * node carries one value. openTextClass builds on classOf and then adds its limits as attributes,
 * while closedTextClass fixes everything but name and cardinality.
 */
#include "storage/capability_nodes.h"

#include "common/conversion.h"
#include "core/kelmmod.h"

namespace Operations {
namespace CapabilityNodes {

Common::shared_ptr<Core::Capability> closedTextClass(const char* argumentName, const char* cardinality) {
    using namespace Interface::KELMMod::Capability;
    return Common::shared_ptr<Core::Capability>(new Core::CapabilityClass(argumentName, ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                                          cardinality, ATTR_VALUE_ACTION_ABSOLUTE,
                                                                          ATTR_VALUE_INSTANCE_RANGE_CLOSED));
}

Common::shared_ptr<Core::Capability> classOf(const char* argumentName, const char* instanceType,
                                             const char* cardinality, const char* action, const char* instanceRange) {
    return Common::shared_ptr<Core::Capability>(
        new Core::CapabilityClass(argumentName, instanceType, cardinality, action, instanceRange));
}

Common::shared_ptr<Core::Capability> openTextClass(const char* argumentName, unsigned int minimum,
                                                   unsigned int maximum) {
    using namespace Interface::KELMMod::Capability;
    Common::shared_ptr<Core::Capability> node =
        classOf(argumentName, ATTR_VALUE_INSTANCE_TYPE_STRING, ATTR_VALUE_CARDINALITY_SINGLE,
                ATTR_VALUE_ACTION_ABSOLUTE, ATTR_VALUE_INSTANCE_RANGE_OPEN);
    // The constructor call takes no length limits, so they are published on the finished node;
    // limits of 1 and 64 are stored as the texts 1 and 64.
    Core::AttributePublisher::Publish(*node, Core::Attribute(ATTR_NAME_MAXIMUM_VALUE, Conversion::toString(maximum)),
                                      false);
    Core::AttributePublisher::Publish(*node, Core::Attribute(ATTR_NAME_MINIMUM_VALUE, Conversion::toString(minimum)),
                                      false);
    return node;
}

// The two flags are independent: a value may be both the default and the current one, or neither.
Common::shared_ptr<Core::Capability> instance(const Common::string& value, bool isDefault, bool isCurrent) {
    return Common::shared_ptr<Core::Capability>(
        new Core::CapabilityInstance(Core::AttributeValue(value), isDefault, isCurrent));
}

}  // namespace CapabilityNodes
}  // namespace Operations
