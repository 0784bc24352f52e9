// The storage module's vocabulary, one namespace per group (listed in storagemod_names.def).
#pragma once

#include "common/vocabulary.h"

namespace Interface {
namespace StorageMod {
#include "schema/storagemod_names.def"
}  // namespace StorageMod
}  // namespace Interface
