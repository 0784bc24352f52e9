// The presentation module's vocabulary, one namespace per group (listed in presentationmod_names.def).
#pragma once

#include "common/vocabulary.h"

namespace Interface {
namespace PresentationMod {
#include "modules/presentationmod/presentationmod_names.def"
}  // namespace PresentationMod
}  // namespace Interface
