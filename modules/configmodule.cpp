/*
 * Declares the configuration operations for the device kinds they serve. Each operation class has
 * one static creator, and InitializeModule lists a row for every pairing of a creator with a kind
 * name and a schema class, then hands the list to DeclareOperations. The creators hold no pairing
 * themselves, so where an operation applies is read from the rows alone. Adding an operation takes
 * its header, a creator and at least one row; adding a kind to an existing operation takes just a
 * row.
 */
#include <initializer_list>

#include "core/operationdeclarations.h"
#include "modules/configmod.h"
#include "operations/writeautoconfigurestorage.h"
#include "operations/writeclearconfiguration.h"
#include "operations/writeconfigureunassignedphysicaldrive.h"
#include "operations/writeconfigureunusedspace.h"
#include "operations/writecreatearray.h"
#include "operations/writecreateinitiator.h"
#include "operations/writecreatelogicaldrive.h"
#include "operations/writedeletearray.h"
#include "operations/writedeletelogicaldrive.h"
#include "operations/writedeviceblink.h"
#include "operations/writedisableothercontroller.h"
#include "operations/writeenableeraseddrive.h"
#include "operations/writeerasedrive.h"
#include "operations/writeexpandarray.h"
#include "operations/writeextendlogicaldrive.h"
#include "operations/writeflushdisablecache.h"
#include "operations/writejoinarray.h"
#include "operations/writelockstoragesystem.h"
#include "operations/writemanageadvancedcontrollerparameters.h"
#include "operations/writemanagearrayaccelerator.h"
#include "operations/writemanageboxname.h"
#include "operations/writemanageconnectionname.h"
#include "operations/writemanagecontrollerparameters.h"
#include "operations/writemanagehostmode.h"
#include "operations/writemanagesparedrive.h"
#include "operations/writemanagesspacl.h"
#include "operations/writemanagesspstate.h"
#include "operations/writemigratelogicaldrive.h"
#include "operations/writemovearray.h"
#include "operations/writereenablelogicaldrive.h"
#include "operations/writerenumberlogicaldrive.h"
#include "operations/writereplacearray.h"
#include "operations/writesetasymmetricalactiveactivesubmode.h"
#include "operations/writesetdevicebootable.h"
#include "operations/writesetdrivewritecache.h"
#include "operations/writesetlogicaldrivename.h"
#include "operations/writesetpreferredpath.h"
#include "operations/writesetsepconfigurationmode.h"
#include "operations/writesetstorageenclosureserialnumber.h"
#include "operations/writeshrinkarray.h"
#include "operations/writesplitarray.h"
#include "operations/writestopdriveerase.h"
#include "operations/writeunlockstoragesystem.h"
#include "operations/writezrcvmode.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/drivecage.h"
#include "schema/initiator.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "schema/sep.h"
#include "schema/storageenclosure.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "schema/tapedrive.h"

namespace Interface {
namespace ConfigMod {

namespace {

// One creator per operation class, kept for the whole run.
DeviceOperationCreator<Operations::WriteAutoConfigureStorage> s_autoConfigureCreator;
// Serves both the controller and the storage system, as do the creators beside it for automatic
// configuration, unassigned drives and array creation.
DeviceOperationCreator<Operations::WriteClearConfiguration> s_clearConfigurationCreator;
DeviceOperationCreator<Operations::WriteConfigureUnassignedPhysicalDrive> s_configureUnassignedCreator;
// Declared for arrays only, unlike the unassigned-drive creator above, which works from the
// controller or the storage system.
DeviceOperationCreator<Operations::WriteConfigureUnusedSpace> s_configureUnusedSpaceCreator;
// Creating an array starts from a controller or storage system, as no array exists yet to act on.
DeviceOperationCreator<Operations::WriteCreateArray> s_createArrayCreator;
// Declared on the array that is to hold the new drive, not on the controller.
DeviceOperationCreator<Operations::WriteCreateLogicalDrive> s_createLogicalDriveCreator;
DeviceOperationCreator<Operations::WriteDeleteArray> s_deleteArrayCreator;
DeviceOperationCreator<Operations::WriteManageSpareDrive> s_manageSpareDriveCreator;
// Declared on the logical drive itself, while its creating counterpart sits on the array.
DeviceOperationCreator<Operations::WriteDeleteLogicalDrive> s_deleteLogicalDriveCreator;
// Lock and unlock are separate classes, so each needs its own creator and its own storage system
// row.
DeviceOperationCreator<Operations::WriteLockStorageSystem> s_lockCreator;
DeviceOperationCreator<Operations::WriteUnlockStorageSystem> s_unlockCreator;
DeviceOperationCreator<Operations::WriteManageBoxName> s_boxNameCreator;
DeviceOperationCreator<Operations::WriteSetAsymmetricalActiveActiveSubmode> s_submodeCreator;
// Set per logical drive, whereas the submode creator above serves the whole storage system.
DeviceOperationCreator<Operations::WriteSetPreferredPath> s_preferredPathCreator;
DeviceOperationCreator<Operations::WriteSetStorageEnclosureSerialNumber> s_enclosureSerialCreator;
// The one operation in this table for the SEP kind; without its row that kind would have no
// declaration here.
DeviceOperationCreator<Operations::WriteSetSEPConfigurationMode> s_sepModeCreator;
// Enabling and disabling are two classes and not one with an argument, so the tape drive has two
// rows.
DeviceOperationCreator<Operations::WriteEnableZRCVMode> s_enableZrcvCreator;
DeviceOperationCreator<Operations::WriteDisableZRCVMode> s_disableZrcvCreator;
DeviceOperationCreator<Operations::WriteManageSSPState> s_sspStateCreator;
// Has two rows, logical drive and storage system, while the SSP state creator above has the
// storage system alone.
DeviceOperationCreator<Operations::WriteManageSSPACL> s_sspAclCreator;
// Host mode and connection name act on an existing initiator, so both are declared for that kind.
DeviceOperationCreator<Operations::WriteManageHostMode> s_hostModeCreator;
DeviceOperationCreator<Operations::WriteManageConnectionName> s_connectionNameCreator;
// Declared for the storage system, since the initiator it makes is not there yet to carry the
// operation.
DeviceOperationCreator<Operations::WriteCreateInitiator> s_createInitiatorCreator;
DeviceOperationCreator<Operations::WriteExpandArray> s_expandArrayCreator;
// Migrating and extending are declared on the logical drive, while the array-wide changes around
// them are declared on the array.
DeviceOperationCreator<Operations::WriteMigrateLogicalDrive> s_migrateLogicalDriveCreator;
DeviceOperationCreator<Operations::WriteExtendLogicalDrive> s_extendLogicalDriveCreator;
DeviceOperationCreator<Operations::WriteReplaceArray> s_replaceArrayCreator;
// Its row comes after the split row and not in the order of these definitions; the rows, not the
// definitions, set the order of declaration.
DeviceOperationCreator<Operations::WriteMoveArray> s_moveArrayCreator;
DeviceOperationCreator<Operations::WriteShrinkArray> s_shrinkArrayCreator;
DeviceOperationCreator<Operations::WriteJoinArray> s_joinArrayCreator;
DeviceOperationCreator<Operations::WriteSplitArray> s_splitArrayCreator;
// This creator, the accelerator and the controller parameters each serve the controller and the
// storage system, so a change to one of these classes affects both kinds.
DeviceOperationCreator<Operations::WriteManageAdvancedControllerParameters> s_advancedParametersCreator;
DeviceOperationCreator<Operations::WriteManageArrayAccelerator> s_acceleratorCreator;
DeviceOperationCreator<Operations::WriteManageControllerParameters> s_parametersCreator;
// Declared for the controller and the storage system, not for the physical drives its name might
// suggest.
DeviceOperationCreator<Operations::WriteSetDriveWriteCache> s_driveWriteCacheCreator;
// Three rows: controller, mod root and storage system. It is the reason the mod root appears in
// this table.
DeviceOperationCreator<Operations::WriteSetDeviceBootable> s_bootableCreator;
// The most widely shared creator, with seven rows: array, controller, drive cage, logical drive,
// physical drive, enclosure and storage system. Its class must cope with each of them.
DeviceOperationCreator<Operations::WriteDeviceBlink> s_blinkCreator;
// Serves array, controller, logical drive and physical drive. Stopping an erase is declared for
// the last two only.
DeviceOperationCreator<Operations::WriteEraseDrive> s_eraseCreator;
// Controller only, with no storage system row, as for the flush and disable creator that follows.
DeviceOperationCreator<Operations::WriteDisableOtherController> s_disableOtherCreator;
DeviceOperationCreator<Operations::WriteFlushDisableCache> s_flushDisableCacheCreator;
// Logical and physical drives share this creator, the same two kinds that can stop an erase.
DeviceOperationCreator<Operations::WriteEnableErasedDrive> s_enableErasedCreator;
// Re-enabling, renumbering and naming are each declared for logical drives alone.
DeviceOperationCreator<Operations::WriteReenableLogicalDrive> s_reenableCreator;
DeviceOperationCreator<Operations::WriteRenumberLogicalDrive> s_renumberCreator;
DeviceOperationCreator<Operations::WriteSetLogicalDriveName> s_labelCreator;
DeviceOperationCreator<Operations::WriteStopDriveErase> s_stopEraseCreator;

// Short names for the kind strings keep the rows readable. Each row also names a Schema class, and
// the two are chosen separately, so a row copied for another kind needs both changed.
constexpr const char* kController = Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
constexpr const char* kArray = Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY;
constexpr const char* kLogicalDrive = Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE;
// The kind with the most rows, 17; several repeat a controller operation at the level of the whole
// system.
constexpr const char* kStorageSystem = Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
// Used by two rows, the serial number and the blink.
constexpr const char* kEnclosure = Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE;
constexpr const char* kSep = Interface::StorageMod::SEP::ATTR_VALUE_TYPE_SEP;
constexpr const char* kTapeDrive = Interface::StorageMod::TapeDrive::ATTR_VALUE_TYPE_TAPE_DRIVE;
constexpr const char* kInitiator = Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR;
// From the KELMMod names, where the other kinds here come from StorageMod.
constexpr const char* kModRoot = Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
// Used for the blink row alone.
constexpr const char* kDriveCage = Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE;
// Used by four rows: blink, enable erased, erase and stop erase.
constexpr const char* kPhysicalDrive = Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE;

}  // namespace

// Builds the rows as a local list, where the cache module keeps a constant table at namespace
// scope. The list's array is guaranteed only until this function returns, while the creators it
// points to last for the whole run. Declaring a pair does not by itself offer it on a device; that
// is left to the bindings.
void InitializeModule() {
    // One row per (kind, operation class) pair, in the module's order.
    const std::initializer_list<OperationDeclaration> declarations = {
        declarationFor<Schema::ArrayController>(kController, &s_autoConfigureCreator),
        declarationFor<Schema::ArrayController>(kController, &s_clearConfigurationCreator),
        declarationFor<Schema::ArrayController>(kController, &s_configureUnassignedCreator),
        declarationFor<Schema::ArrayController>(kController, &s_createArrayCreator),
        declarationFor<Schema::Array>(kArray, &s_configureUnusedSpaceCreator),
        declarationFor<Schema::Array>(kArray, &s_createLogicalDriveCreator),
        declarationFor<Schema::Array>(kArray, &s_deleteArrayCreator),
        declarationFor<Schema::Array>(kArray, &s_manageSpareDriveCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_deleteLogicalDriveCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_lockCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_unlockCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_autoConfigureCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_clearConfigurationCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_configureUnassignedCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_createArrayCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_boxNameCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_submodeCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_preferredPathCreator),
        declarationFor<Schema::StorageEnclosure>(kEnclosure, &s_enclosureSerialCreator),
        declarationFor<Schema::SEP>(kSep, &s_sepModeCreator),
        declarationFor<Schema::TapeDrive>(kTapeDrive, &s_enableZrcvCreator),
        declarationFor<Schema::TapeDrive>(kTapeDrive, &s_disableZrcvCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_sspStateCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_sspAclCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_sspAclCreator),
        declarationFor<Schema::Initiator>(kInitiator, &s_hostModeCreator),
        declarationFor<Schema::Initiator>(kInitiator, &s_connectionNameCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_createInitiatorCreator),
        declarationFor<Schema::Array>(kArray, &s_expandArrayCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_migrateLogicalDriveCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_extendLogicalDriveCreator),
        declarationFor<Schema::Array>(kArray, &s_replaceArrayCreator),
        declarationFor<Schema::Array>(kArray, &s_shrinkArrayCreator),
        declarationFor<Schema::Array>(kArray, &s_joinArrayCreator),
        declarationFor<Schema::Array>(kArray, &s_splitArrayCreator),
        // Created by name only: no kind binds it.
        declarationFor<Schema::Array>(kArray, &s_moveArrayCreator),
        // The controller, cache, logical-drive and drive settings.
        declarationFor<Schema::ArrayController>(kController, &s_advancedParametersCreator),
        declarationFor<Schema::ArrayController>(kController, &s_acceleratorCreator),
        declarationFor<Schema::ArrayController>(kController, &s_parametersCreator),
        declarationFor<Schema::ArrayController>(kController, &s_bootableCreator),
        declarationFor<Schema::ModRoot>(kModRoot, &s_bootableCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_bootableCreator),
        declarationFor<Schema::Array>(kArray, &s_blinkCreator),
        declarationFor<Schema::Array>(kArray, &s_eraseCreator),
        declarationFor<Schema::ArrayController>(kController, &s_blinkCreator),
        declarationFor<Schema::ArrayController>(kController, &s_disableOtherCreator),
        declarationFor<Schema::ArrayController>(kController, &s_eraseCreator),
        declarationFor<Schema::ArrayController>(kController, &s_flushDisableCacheCreator),
        declarationFor<Schema::ArrayController>(kController, &s_driveWriteCacheCreator),
        declarationFor<Schema::DriveCage>(kDriveCage, &s_blinkCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_blinkCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_enableErasedCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_eraseCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_reenableCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_renumberCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_labelCreator),
        declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_stopEraseCreator),
        declarationFor<Schema::PhysicalDrive>(kPhysicalDrive, &s_blinkCreator),
        declarationFor<Schema::PhysicalDrive>(kPhysicalDrive, &s_enableErasedCreator),
        declarationFor<Schema::PhysicalDrive>(kPhysicalDrive, &s_eraseCreator),
        declarationFor<Schema::PhysicalDrive>(kPhysicalDrive, &s_stopEraseCreator),
        declarationFor<Schema::StorageEnclosure>(kEnclosure, &s_blinkCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_blinkCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_advancedParametersCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_acceleratorCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_parametersCreator),
        declarationFor<Schema::StorageSystem>(kStorageSystem, &s_driveWriteCacheCreator),
    };
    // Must stay inside this function, while the rows still exist. All of them go over in one call,
    // in the order listed.
    DeclareOperations(declarations);
}

}  // namespace ConfigMod
}  // namespace Interface
