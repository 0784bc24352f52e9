// The cache module's vocabulary, one namespace per group (listed in cachemod_names.def).
#pragma once

// The operations take their names and the file-name and device-cache arguments from the
// array-controller group, the module switches from the mod-root group.

#include "common/vocabulary.h"

namespace Interface {
namespace CacheMod {
#include "modules/cachemod/cachemod_names.def"
}  // namespace CacheMod
}  // namespace Interface
