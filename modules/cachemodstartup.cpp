/*
 * Brings the cache module's operations into the program in two steps, declaring them all and then
 * binding one by name.
 */
#include "modules/cachemodstartup.h"

#include "core/device.h"
#include "core/kelmmod.h"
#include "modules/cachemod/cachemod.h"
#include "schema/storagemodnames.h"

namespace {

namespace ACNames = Interface::CacheMod::ArrayController;

}  // namespace

void RegisterCacheModOperations() {
    // Comes first so that the operation named in the bindings below is already declared.
    // Serialization, transactions and the virtual state save are declared too, but not bound here.
    Interface::CacheMod::InitializeModule();
    Core::Device::RegisterOperation(Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT,
                                    ACNames::OPERATION_WRITE_CACHE_SETTINGS);
    Core::Device::RegisterOperation(Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM,
                                    ACNames::OPERATION_WRITE_CACHE_SETTINGS);
    Core::Device::RegisterOperation(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                                    ACNames::OPERATION_WRITE_CACHE_SETTINGS);
}
