// The configuration module's vocabulary, one namespace per group (listed in configmod_names.def).
#pragma once

// Operation names sit in the group of each kind that offers them, so one text may have several
// constants (OPERATION_WRITE_CREATE_ARRAY in ArrayController and StorageSystem); compare texts.

#include "common/vocabulary.h"

namespace Interface {
namespace ConfigMod {
#include "operations/configmod_names.def"
}  // namespace ConfigMod
}  // namespace Interface
