// The configuration module's start-up: its write operations declared for the device kinds.
#pragma once

#include "operations/configmodnames.h"

namespace Interface {
namespace ConfigMod {

// Declares each configuration operation for the kinds it serves; the start-up's bindings then
// decide where it is offered. Runs after the storage module and before the presentation module.
void InitializeModule();

}  // namespace ConfigMod
}  // namespace Interface
