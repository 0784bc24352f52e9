// Setting the core module's debug-dump and profiling switches.
#pragma once

namespace Interface {
namespace KELMMod {

// Stores the two module switches; only the module start-up calls it.
void SetSwitches(const bool& debugXMLFile, const bool& profiling);

}  // namespace KELMMod
}  // namespace Interface
