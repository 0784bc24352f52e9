// Capability nodes as the storage module's operations offer them: text values taken absolutely
// from a closed set.
#pragma once

#include "core/capability.h"

namespace Operations {
namespace CapabilityNodes {

// A class of one value (single) or of any number of values (multiple) from a closed set.
Common::shared_ptr<Core::Capability> closedTextClass(const char* argumentName, const char* cardinality);
// A class of any shape: its value type, cardinality, action and whether the values form a closed set.
Common::shared_ptr<Core::Capability> classOf(const char* argumentName, const char* instanceType,
                                             const char* cardinality, const char* action, const char* instanceRange);
// A class of one text value of any form, its length limits as decimal text.
Common::shared_ptr<Core::Capability> openTextClass(const char* argumentName, unsigned int minimum,
                                                   unsigned int maximum);
Common::shared_ptr<Core::Capability> instance(const Common::string& value, bool isDefault, bool isCurrent);

}  // namespace CapabilityNodes
}  // namespace Operations
