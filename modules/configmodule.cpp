#include <initializer_list>

#include "core/operationdeclarations.h"
#include "modules/configmod.h"
#include "operations/writeclearconfiguration.h"
#include "operations/writecreatearray.h"
#include "operations/writecreatelogicaldrive.h"
#include "operations/writedeletearray.h"
#include "operations/writedeletelogicaldrive.h"
#include "operations/writelockstoragesystem.h"
#include "operations/writemanagesparedrive.h"
#include "operations/writeunlockstoragesystem.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"

namespace Interface {
namespace ConfigMod {

namespace {

// One creator per operation class, kept for the whole run.
DeviceOperationCreator<Operations::WriteClearConfiguration> s_clearConfigurationCreator;
DeviceOperationCreator<Operations::WriteCreateArray> s_createArrayCreator;
DeviceOperationCreator<Operations::WriteCreateLogicalDrive> s_createLogicalDriveCreator;
DeviceOperationCreator<Operations::WriteDeleteArray> s_deleteArrayCreator;
DeviceOperationCreator<Operations::WriteManageSpareDrive> s_manageSpareDriveCreator;
DeviceOperationCreator<Operations::WriteDeleteLogicalDrive> s_deleteLogicalDriveCreator;
DeviceOperationCreator<Operations::WriteLockStorageSystem> s_lockCreator;
DeviceOperationCreator<Operations::WriteUnlockStorageSystem> s_unlockCreator;

constexpr const char* kController = Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
constexpr const char* kArray = Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY;
constexpr const char* kLogicalDrive = Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE;
constexpr const char* kStorageSystem = Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;

}  // namespace

void InitializeModule() {
    // One row per (kind, operation class) pair, in the module's order.
    const std::initializer_list<OperationDeclaration> declarations = {
        declarationFor<Schema::ArrayController>(kController, &s_clearConfigurationCreator),
        declarationFor<Schema::ArrayController>(kController, &s_createArrayCreator),
        declarationFor<Schema::Array>(kArray, &s_createLogicalDriveCreator),
        declarationFor<Schema::Array>(kArray, &s_deleteArrayCreator),
        declarationFor<Schema::Array>(kArray, &s_manageSpareDriveCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_deleteLogicalDriveCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_lockCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_unlockCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_clearConfigurationCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_createArrayCreator),
    };
    DeclareOperations(declarations);
}

}  // namespace ConfigMod
}  // namespace Interface
