#include "storage/capability_nodes.h"

#include "core/kelmmod.h"

namespace Operations {
namespace CapabilityNodes {

Common::shared_ptr<Core::Capability> closedTextClass(const char* argumentName, const char* cardinality) {
    using namespace Interface::KELMMod::Capability;
    return Common::shared_ptr<Core::Capability>(new Core::CapabilityClass(argumentName, ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                                          cardinality, ATTR_VALUE_ACTION_ABSOLUTE,
                                                                          ATTR_VALUE_INSTANCE_RANGE_CLOSED));
}

Common::shared_ptr<Core::Capability> instance(const Common::string& value, bool isDefault, bool isCurrent) {
    return Common::shared_ptr<Core::Capability>(
        new Core::CapabilityInstance(Core::AttributeValue(value), isDefault, isCurrent));
}

}  // namespace CapabilityNodes
}  // namespace Operations
