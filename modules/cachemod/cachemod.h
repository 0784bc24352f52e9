// The cache module: four operations through which the rest of the program
// switches, clears, saves and stages the command cache.
#pragma once

#include "modules/cachemod/cachemodnames.h"

namespace Interface {
namespace CacheMod {

// Declares the module's operations for the array controller, the mod root
// and the storage system. Runs first of all module start-ups.
void InitializeModule();

}  // namespace CacheMod
}  // namespace Interface
