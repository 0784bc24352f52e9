#include "core/eventsourceregistry.h"
#include "core/kelmmod.h"
#include "core/operationdeclarations.h"
#include "schema/arraycontroller.h"
#include "schema/modroot.h"
#include "schema/storagesystem.h"
#include "storage/discoverarraycontroller.h"
#include "storage/discoverstoragesystem.h"
#include "storage/eventsourceinfomanager.h"
#include "storage/storagemod.h"
#include "storage/writeallowedcontrollerdiscovery.h"
#include "storage/writestoragereenumerate.h"

namespace Interface {
namespace StorageMod {

namespace {

// One creator per operation class, kept for the whole run.
DeviceOperationCreator<Operations::DiscoverArrayController> s_discoverArrayController;
DeviceOperationCreator<Operations::DiscoverStorageSystem> s_discoverStorageSystem;
DeviceOperationCreator<Operations::WriteAllowedControllerDiscovery> s_writeAllowedControllerDiscovery;
DeviceOperationCreator<Operations::WriteStorageReenumerate> s_writeStorageReenumerate;

constexpr const char* kModRoot = KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
constexpr const char* kStorageSystem = StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
constexpr const char* kArrayController = ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;

// Grouped by kind, one row per declared pair.
constexpr OperationDeclaration kDeclarations[] = {
    declarationFor<Schema::ModRoot>(kModRoot, &s_discoverArrayController),
    declarationFor<Schema::ModRoot>(kModRoot, &s_writeAllowedControllerDiscovery),
    declarationFor<Schema::ModRoot>(kModRoot, &s_discoverStorageSystem),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_discoverArrayController),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_writeStorageReenumerate),
    declarationFor<Schema::ArrayController>(kArrayController, &s_writeStorageReenumerate),
};

}  // namespace

void InitializeModule() {
    RegisterEventSource(EventSourceInfoManager::EVENT_SOURCE_INFO_MANAGER,
                        new EventSourceCreator<::EventSourceInfoManager>());
    Schema::SetStorageSystemFinder(&Operations::DiscoverStorageSystem::FindStorageSystems);
    DeclareOperations(kDeclarations);
}

}  // namespace StorageMod
}  // namespace Interface
