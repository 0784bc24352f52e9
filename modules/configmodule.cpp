#include <initializer_list>

#include "core/operationdeclarations.h"
#include "modules/configmod.h"

namespace Interface {
namespace ConfigMod {

void InitializeModule() {
    // One row per (kind, operation class) pair, in the module's order.
    const std::initializer_list<OperationDeclaration> declarations = {};
    DeclareOperations(declarations);
}

}  // namespace ConfigMod
}  // namespace Interface
