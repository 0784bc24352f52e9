#include <initializer_list>

#include "core/operationdeclarations.h"
#include "modules/configmod.h"
#include "operations/writelockstoragesystem.h"
#include "operations/writeunlockstoragesystem.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"

namespace Interface {
namespace ConfigMod {

namespace {

// One creator per operation class, kept for the whole run.
DeviceOperationCreator<Operations::WriteLockStorageSystem> s_lockCreator;
DeviceOperationCreator<Operations::WriteUnlockStorageSystem> s_unlockCreator;

constexpr const char* kStorageSystem = Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;

}  // namespace

void InitializeModule() {
    // One row per (kind, operation class) pair, in the module's order.
    const std::initializer_list<OperationDeclaration> declarations = {
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_lockCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_unlockCreator),
    };
    DeclareOperations(declarations);
}

}  // namespace ConfigMod
}  // namespace Interface
