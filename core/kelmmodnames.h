// The core module's vocabulary, one namespace per group (listed in kelmmod_names.def).
#pragma once

#include "common/vocabulary.h"

namespace Interface {
namespace KELMMod {
#include "core/kelmmod_names.def"
}  // namespace KELMMod
}  // namespace Interface
