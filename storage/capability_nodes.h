// Capability nodes as the storage module's operations offer them: text values taken absolutely
// from a closed set.
#pragma once

#include "core/capability.h"

namespace Operations {
namespace CapabilityNodes {

// A class of one value (single) or of any number of values (multiple) from a closed set.
Common::shared_ptr<Core::Capability> closedTextClass(const char* argumentName, const char* cardinality);
Common::shared_ptr<Core::Capability> instance(const Common::string& value, bool isDefault, bool isCurrent);

}  // namespace CapabilityNodes
}  // namespace Operations
