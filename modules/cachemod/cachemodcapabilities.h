// Capability nodes as the cache module's operations offer them: every
// argument is a single absolute text.
#pragma once

#include "core/capability.h"

namespace Operations {

Common::shared_ptr<Core::Capability> closedStringClass(const char* argumentName);
Common::shared_ptr<Core::Capability> openStringClass(const char* argumentName);
Common::shared_ptr<Core::Capability> instance(const char* value, bool isDefault, bool isCurrent);

}  // namespace Operations
