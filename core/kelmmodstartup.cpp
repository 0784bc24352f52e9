/*
 * Stores the switches, then registers the tree-delta source by name. Only a creator is handed
 * over, so no source or poller starts here.
 */
#include "core/eventsourceregistry.h"
#include "core/eventsourcetreedelta.h"
#include "core/kelmmod.h"
#include "core/kelmmodswitches.h"

namespace Interface {
namespace KELMMod {

void InitializeModule(const bool& debugXMLFile, const bool& profiling) {
    SetSwitches(debugXMLFile, profiling);
    RegisterEventSource(EventSourceTreeDelta::EVENT_SOURCE_KELMMOD_TREE_DELTA,
                        new EventSourceCreator<EventSourceKELMModTreeDelta>());
}

}  // namespace KELMMod
}  // namespace Interface
