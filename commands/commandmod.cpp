#include "commands/commandmod.h"

#include "commands/structure_registration.h"
#include "commands/structurestore.h"

namespace Interface {
namespace CommandMod {

namespace {
bool m_enableProfiling = false;
bool m_structuresRegistered = false;
}  // namespace

void InitializeModule(const bool& enableProfiling) {
    m_enableProfiling = enableProfiling;
    // A second registration would add every structure again behind the first.
    if (m_structuresRegistered) return;
    m_structuresRegistered = true;
    ControllerStructures::registerControllerStructures({AddStructure, AddStructureMember, SetStructureSize});
}

bool profilingEnabled() { return m_enableProfiling; }

}  // namespace CommandMod
}  // namespace Interface
