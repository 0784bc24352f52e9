#include "core/eventsourceregistry.h"
#include "core/kelmmod.h"
#include "core/operationdeclarations.h"
#include "schema/arraycontroller.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "schema/storagesystem.h"
#include "storage/discoverarraycontroller.h"
#include "storage/discoverstoragesystem.h"
#include "storage/eventsourceinfomanager.h"
#include "storage/raw_command_operations.h"
#include "storage/readarraycontrollerinfo.h"
#include "storage/readarrayinfo.h"
#include "storage/readexpandrebuildinfo.h"
#include "storage/readlogicaldriveinfo.h"
#include "storage/readphysicaldriveinfo.h"
#include "storage/readstoragesysteminfo.h"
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
DeviceOperationCreator<Operations::ReadArrayControllerInfo> s_readArrayControllerInfo;
DeviceOperationCreator<Operations::ReadStorageSystemInfo> s_readStorageSystemInfo;
DeviceOperationCreator<Operations::ReadArrayInfo> s_readArrayInfo;
DeviceOperationCreator<Operations::ReadLogicalDriveInfo> s_readLogicalDriveInfo;
DeviceOperationCreator<Operations::ReadExpandRebuildInfo> s_readExpandRebuildInfo;
DeviceOperationCreator<Operations::ReadPhysicalDriveInfo> s_readPhysicalDriveInfo;
DeviceOperationCreator<Operations::ReadBMICCommand> s_readBmicCommand;
DeviceOperationCreator<Operations::ReadSCSICommand> s_readScsiCommand;
DeviceOperationCreator<Operations::WriteSCSICommand> s_writeScsiCommand;

constexpr const char* kModRoot = KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
constexpr const char* kStorageSystem = StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
constexpr const char* kArrayController = ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
constexpr const char* kArray = Array::ATTR_VALUE_TYPE_ARRAY;
constexpr const char* kLogicalDrive = LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE;
constexpr const char* kPhysicalDrive = PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE;

// Grouped by kind, one row per declared pair.
constexpr OperationDeclaration kDeclarations[] = {
    declarationFor<Schema::ModRoot>(kModRoot, &s_discoverArrayController),
    declarationFor<Schema::ModRoot>(kModRoot, &s_writeAllowedControllerDiscovery),
    declarationFor<Schema::ModRoot>(kModRoot, &s_discoverStorageSystem),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_discoverArrayController),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_writeStorageReenumerate),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_readStorageSystemInfo),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_readBmicCommand),
    declarationFor<Schema::ArrayController>(kArrayController, &s_writeStorageReenumerate),
    declarationFor<Schema::ArrayController>(kArrayController, &s_readArrayControllerInfo),
    declarationFor<Schema::ArrayController>(kArrayController, &s_readBmicCommand),
    declarationFor<Schema::Array>(kArray, &s_readArrayInfo),
    declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_readLogicalDriveInfo),
    declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_readExpandRebuildInfo),
    declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_readScsiCommand),
    declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_writeScsiCommand),
    declarationFor<Schema::PhysicalDrive>(kPhysicalDrive, &s_readPhysicalDriveInfo),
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
