#include "core/operationdeclarations.h"
#include "modules/cachemod/cachemod.h"
#include "modules/cachemod/writecacheserialization.h"
#include "modules/cachemod/writecachesettings.h"
#include "modules/cachemod/writesavevirtualstate.h"
#include "modules/cachemod/writetransactionoptions.h"
#include "schema/arraycontroller.h"
#include "schema/modroot.h"
#include "schema/storagesystem.h"

namespace Interface {
namespace CacheMod {

namespace {

// One creator per operation class, kept for the whole run.
DeviceOperationCreator<Operations::WriteCacheSerialization> s_serializationCreator;
DeviceOperationCreator<Operations::WriteCacheSettings> s_settingsCreator;
DeviceOperationCreator<Operations::WriteSaveVirtualState> s_saveVirtualStateCreator;
DeviceOperationCreator<Operations::WriteTransactionOptions> s_transactionCreator;

template <class Kind>
void declare(const char* kind, DeviceOperationCreatorBase& creator) {
    RegisterSchema(kind, DeviceOperationRegistry<Kind>::DeviceOperationListPtr());
    RegisterOperation(kind, &creator);
}

}  // namespace

void InitializeModule() {
    const char* const controller = Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
    const char* const root = Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
    const char* const storageSystem = Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;

    declare<Schema::ArrayController>(controller, s_serializationCreator);
    declare<Schema::ArrayController>(controller, s_settingsCreator);
    declare<Schema::ArrayController>(controller, s_saveVirtualStateCreator);
    declare<Schema::ArrayController>(controller, s_transactionCreator);
    declare<Schema::ModRoot>(root, s_serializationCreator);
    declare<Schema::ModRoot>(root, s_settingsCreator);
    declare<Schema::StorageSystem>(storageSystem, s_serializationCreator);
    declare<Schema::StorageSystem>(storageSystem, s_settingsCreator);
    declare<Schema::StorageSystem>(storageSystem, s_saveVirtualStateCreator);
    declare<Schema::StorageSystem>(storageSystem, s_transactionCreator);
}

}  // namespace CacheMod
}  // namespace Interface
