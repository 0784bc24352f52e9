/*
 * Builds the nodes that describe an operation's arguments: class nodes that name an argument, and
 * value nodes that can be marked as default or current. The two public class builders share
 * stringClass and differ only in whether the range is closed or open.
 */
#include "modules/cachemod/cachemodcapabilities.h"

#include "core/kelmmod.h"

namespace Operations {

namespace {

Common::shared_ptr<Core::Capability> stringClass(const char* argumentName, const char* range) {
    using namespace Interface::KELMMod::Capability;
    return Common::shared_ptr<Core::Capability>(new Core::CapabilityClass(argumentName, ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                                          ATTR_VALUE_CARDINALITY_SINGLE,
                                                                          ATTR_VALUE_ACTION_ABSOLUTE, range));
}

}  // namespace

Common::shared_ptr<Core::Capability> closedStringClass(const char* argumentName) {
    return stringClass(argumentName, Interface::KELMMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
}

Common::shared_ptr<Core::Capability> openStringClass(const char* argumentName) {
    return stringClass(argumentName, Interface::KELMMod::Capability::ATTR_VALUE_INSTANCE_RANGE_OPEN);
}

Common::shared_ptr<Core::Capability> instance(const char* value, bool isDefault, bool isCurrent) {
    // The shared_ptr owns the new node from the start, so callers never delete it.
    return Common::shared_ptr<Core::Capability>(new Core::CapabilityInstance(value, isDefault, isCurrent));
}

}  // namespace Operations
