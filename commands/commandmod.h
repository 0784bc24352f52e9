// The command module: its profiling switch and the structure table it builds at start-up.
#pragma once

namespace Interface {
namespace CommandMod {

// Stores the profiling switch and, on the first call only, fills the structure table.
void InitializeModule(const bool& enableProfiling);
bool profilingEnabled();

}  // namespace CommandMod
}  // namespace Interface
