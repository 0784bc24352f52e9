// The diagnostic module: its vocabulary and the registration of its four operations.
#pragma once

#include "diagnostics/diagnosticmodnames.h"

namespace Interface {
namespace DiagnosticMod {

// Declares each operation for the device kinds it serves (sixteen pairs); the start-up's
// bindings then decide on which kinds an operation is offered. Called once, after the other
// modules.
void InitializeModule();

}  // namespace DiagnosticMod
}  // namespace Interface
