// The storage module's start-up: its operations declared for the device kinds, its event source
// registered.
#pragma once

#include "schema/storagemodnames.h"

namespace Interface {
namespace StorageMod {

// Declares which discovery, read and re-enumeration operations may exist on which kind (the
// start-up's bindings then decide which are offered), registers the library's event source
// without starting it, and lets storage systems find their paths again. Runs fourth, after
// the cache, command and core modules.
void InitializeModule();

// Gives four failed-command outcomes a status name of their own in an operation's return (a
// field of the command or of its parameter list refused, a transfer longer or shorter than its
// buffer), so that a read ending so is told from a controller lost. Part of the start-up; a
// second call changes nothing.
void RegisterCommandStatusDescriptions();

}  // namespace StorageMod
}  // namespace Interface
