// The diagnostic module's vocabulary, one namespace per group (listed in diagnosticmod_names.def).
#pragma once

#include "common/vocabulary.h"

namespace Interface {
namespace DiagnosticMod {
#include "diagnostics/diagnosticmod_names.def"
}  // namespace DiagnosticMod
}  // namespace Interface
