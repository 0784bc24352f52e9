/*
 * Binds the storage operations to the device kinds they may run on. Each operation class has one
 * static creator, and a constant table pairs a creator's address with a kind's schema class and
 * type name; a creator meant for several kinds stands in several rows. InitializeModule hands the
 * table over after it has named four command outcomes, registered the event source and given the
 * schema its storage system finder. A new operation needs both a creator and a row, since a
 * creator alone declares nothing.
 */
#include "commands/scsistatus.h"
#include "commands/sensedata.h"
#include "core/eventsourceregistry.h"
#include "io/infomgr_abi.h"
#include "core/kelmmod.h"
#include "core/operationdeclarations.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/drivecage.h"
#include "schema/drivegroup.h"
#include "schema/expander.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "schema/sep.h"
#include "schema/storageenclosure.h"
#include "schema/storagesystem.h"
#include "storage/associationoperations.h"
#include "storage/discoverarray.h"
#include "storage/discoverarraycontroller.h"
#include "storage/discoverdiskextent.h"
#include "storage/discoverdrivecage.h"
#include "storage/discoverexpander.h"
#include "storage/discoverhostbusadapter.h"
#include "storage/discoverinitiator.h"
#include "storage/discoverlogicaldrive.h"
#include "storage/discovermirrorgroup.h"
#include "storage/discoverparitygroup.h"
#include "storage/discoverphy.h"
#include "storage/discoverphysicaldrive.h"
#include "storage/discoversep.h"
#include "storage/discoverstorageenclosure.h"
#include "storage/discoverstoragesystem.h"
#include "storage/discovertapedrive.h"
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
DeviceOperationCreator<Operations::AssociationArrayControllerHostBusAdapter> s_associationControllerAdapter;
// Each association creator has a single row, under the kind its class names first: this one
// belongs to the array controller, not to the logical drive.
DeviceOperationCreator<Operations::AssociationArrayControllerLogicalDrive> s_associationControllerLogicalDrive;
DeviceOperationCreator<Operations::AssociationArrayControllerPhysicalDrive> s_associationControllerPhysicalDrive;
DeviceOperationCreator<Operations::AssociationArrayPhysicalDrive> s_associationArrayPhysicalDrive;
DeviceOperationCreator<Operations::AssociationLogicalDriveInitiator> s_associationLogicalDriveInitiator;
// Its row is the only one for mirror groups, so without it no operation would be declared here for
// that kind.
DeviceOperationCreator<Operations::AssociationMirrorGroupPhysicalDrive> s_associationMirrorGroupPhysicalDrive;
// As with mirror groups, this is the only operation declared for its kind.
DeviceOperationCreator<Operations::AssociationParityGroupPhysicalDrive> s_associationParityGroupPhysicalDrive;
// Both ends are physical drives, so the single row covers either side.
DeviceOperationCreator<Operations::AssociationPhysicalDrivePhysicalDrive> s_associationPhysicalDrivePhysicalDrive;
DeviceOperationCreator<Operations::AssociationStorageSystemInitiator> s_associationStorageSystemInitiator;
DeviceOperationCreator<Operations::AssociationStorageSystemPhysicalDrive> s_associationStorageSystemPhysicalDrive;
// Declared for storage systems and for array controllers, with the one creator in both rows.
DeviceOperationCreator<Operations::DiscoverArray> s_discoverArray;
// Declared for the root as well as for storage systems, so controllers can be discovered from
// either.
DeviceOperationCreator<Operations::DiscoverArrayController> s_discoverArrayController;
// Extents, mirror groups and parity groups are each declared for logical drives only.
DeviceOperationCreator<Operations::DiscoverDiskExtent> s_discoverDiskExtent;
// Declared for enclosures only, so the cage operations further down depend on an enclosure having
// been discovered.
DeviceOperationCreator<Operations::DiscoverDriveCage> s_discoverDriveCage;
// Declared for array controllers and for enclosures, but not for storage systems.
DeviceOperationCreator<Operations::DiscoverExpander> s_discoverExpander;
// Declared for the root only, unlike the array controller discovery.
DeviceOperationCreator<Operations::DiscoverHostBusAdapter> s_discoverHostBusAdapter;
DeviceOperationCreator<Operations::DiscoverInitiator> s_discoverInitiator;
// Declared for arrays only: from a controller, the way to a logical drive leads through its array.
DeviceOperationCreator<Operations::DiscoverLogicalDrive> s_discoverLogicalDrive;
DeviceOperationCreator<Operations::DiscoverMirrorGroup> s_discoverMirrorGroup;
DeviceOperationCreator<Operations::DiscoverParityGroup> s_discoverParityGroup;
// Declared for the three kinds that carry phys here: physical drives, expanders and SEPs.
DeviceOperationCreator<Operations::DiscoverPhy> s_discoverPhy;
// Declared for array controllers and for enclosures, the same two kinds as the expander discovery.
DeviceOperationCreator<Operations::DiscoverSEP> s_discoverSep;
// Declared for storage systems, array controllers and drive cages, so the same drive kind can be
// discovered at three levels of the tree.
DeviceOperationCreator<Operations::DiscoverPhysicalDrive> s_discoverPhysicalDrive;
// Declared for storage systems and array controllers; the cages, expanders and SEPs of an
// enclosure are then discovered from the enclosure itself.
DeviceOperationCreator<Operations::DiscoverStorageEnclosure> s_discoverStorageEnclosure;
// Declared for the root. The same class also supplies the static finder that InitializeModule
// gives to the schema.
DeviceOperationCreator<Operations::DiscoverStorageSystem> s_discoverStorageSystem;
// Declared for the same three kinds as the physical drive discovery.
DeviceOperationCreator<Operations::DiscoverTapeDrive> s_discoverTapeDrive;
// Declared for the root, since the mask it writes is one for the whole program and belongs to no
// single controller.
DeviceOperationCreator<Operations::WriteAllowedControllerDiscovery> s_writeAllowedControllerDiscovery;
// Declared for storage systems and array controllers.
DeviceOperationCreator<Operations::WriteStorageReenumerate> s_writeStorageReenumerate;
DeviceOperationCreator<Operations::ReadArrayControllerInfo> s_readArrayControllerInfo;
DeviceOperationCreator<Operations::ReadStorageSystemInfo> s_readStorageSystemInfo;
DeviceOperationCreator<Operations::ReadArrayInfo> s_readArrayInfo;
DeviceOperationCreator<Operations::ReadLogicalDriveInfo> s_readLogicalDriveInfo;
// A second read for logical drives, declared in a row of its own beside ReadLogicalDriveInfo, so
// the bindings can treat the two apart.
DeviceOperationCreator<Operations::ReadExpandRebuildInfo> s_readExpandRebuildInfo;
DeviceOperationCreator<Operations::ReadPhysicalDriveInfo> s_readPhysicalDriveInfo;
// Declared for storage systems and array controllers, whereas the two raw SCSI operations below
// are declared for logical drives only.
DeviceOperationCreator<Operations::ReadBMICCommand> s_readBmicCommand;
DeviceOperationCreator<Operations::ReadSCSICommand> s_readScsiCommand;
DeviceOperationCreator<Operations::WriteSCSICommand> s_writeScsiCommand;

// These names are constexpr because the table built from them is. In each row the name must belong
// to the same kind as the schema class in the template argument. The root's name comes from the
// core module, the others from the storage module.
constexpr const char* kModRoot = KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
constexpr const char* kStorageSystem = StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
constexpr const char* kArrayController = ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
constexpr const char* kArray = Array::ATTR_VALUE_TYPE_ARRAY;
constexpr const char* kLogicalDrive = LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE;
constexpr const char* kPhysicalDrive = PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE;
// Cages are the starting point for two discoveries, physical drives and tape drives, and have no
// read of their own.
constexpr const char* kDriveCage = DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE;
constexpr const char* kMirrorGroup = MirrorGroup::ATTR_VALUE_TYPE_MIRROR_GROUP;
constexpr const char* kParityGroup = ParityGroup::ATTR_VALUE_TYPE_PARITY_GROUP;
constexpr const char* kEnclosure = StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE;
// Expanders and SEPs each have one row, the discovery of their phys.
constexpr const char* kExpander = Expander::ATTR_VALUE_TYPE_EXPANDER;
constexpr const char* kSep = SEP::ATTR_VALUE_TYPE_SEP;

// Grouped by kind, one row per declared pair.
constexpr OperationDeclaration kDeclarations[] = {
    declarationFor<Schema::ModRoot>(kModRoot, &s_discoverArrayController),
    declarationFor<Schema::ModRoot>(kModRoot, &s_discoverHostBusAdapter),
    declarationFor<Schema::ModRoot>(kModRoot, &s_writeAllowedControllerDiscovery),
    declarationFor<Schema::ModRoot>(kModRoot, &s_discoverStorageSystem),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_discoverArrayController),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_discoverArray),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_discoverPhysicalDrive),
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
    declarationFor<Schema::ArrayController>(kArrayController, &s_discoverArray),
    declarationFor<Schema::ArrayController>(kArrayController, &s_discoverPhysicalDrive),
    declarationFor<Schema::Array>(kArray, &s_discoverLogicalDrive),
    declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_discoverDiskExtent),
    declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_discoverMirrorGroup),
    declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_discoverParityGroup),
    declarationFor<Schema::DriveCage>(kDriveCage, &s_discoverPhysicalDrive),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_discoverStorageEnclosure),
    declarationFor<Schema::ArrayController>(kArrayController, &s_discoverStorageEnclosure),
    declarationFor<Schema::StorageEnclosure>(kEnclosure, &s_discoverDriveCage),
    declarationFor<Schema::PhysicalDrive>(kPhysicalDrive, &s_discoverPhy),
    declarationFor<Schema::ArrayController>(kArrayController, &s_discoverSep),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_discoverTapeDrive),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_discoverInitiator),
    declarationFor<Schema::ArrayController>(kArrayController, &s_discoverExpander),
    declarationFor<Schema::StorageEnclosure>(kEnclosure, &s_discoverExpander),
    declarationFor<Schema::ArrayController>(kArrayController, &s_discoverTapeDrive),
    declarationFor<Schema::DriveCage>(kDriveCage, &s_discoverTapeDrive),
    declarationFor<Schema::StorageEnclosure>(kEnclosure, &s_discoverSep),
    declarationFor<Schema::Expander>(kExpander, &s_discoverPhy),
    declarationFor<Schema::SEP>(kSep, &s_discoverPhy),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_associationStorageSystemInitiator),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_associationStorageSystemPhysicalDrive),
    declarationFor<Schema::ArrayController>(kArrayController, &s_associationControllerAdapter),
    declarationFor<Schema::ArrayController>(kArrayController, &s_associationControllerLogicalDrive),
    declarationFor<Schema::ArrayController>(kArrayController, &s_associationControllerPhysicalDrive),
    declarationFor<Schema::Array>(kArray, &s_associationArrayPhysicalDrive),
    declarationFor<Schema::LogicalDrive>(kLogicalDrive, &s_associationLogicalDriveInitiator),
    declarationFor<Schema::PhysicalDrive>(kPhysicalDrive, &s_associationPhysicalDrivePhysicalDrive),
    declarationFor<Schema::MirrorGroup>(kMirrorGroup, &s_associationMirrorGroupPhysicalDrive),
    declarationFor<Schema::ParityGroup>(kParityGroup, &s_associationParityGroupPhysicalDrive),
};

}  // namespace

// The command-status key 0xFF and the qualifier key 0xFF are the values the two refusals are
// registered with.
void RegisterCommandStatusDescriptions() {
    constexpr unsigned short kCommandStatus = 0x00FF;
    // The SCSI standard's sense key 5 is ILLEGAL REQUEST; the two additional sense codes below
    // tell which part of the request was refused.
    constexpr unsigned char kCheckCondition = SenseData::CHECK_CONDITION, kIllegalRequest = 5, kAnyQualifier = 0xFF;
    constexpr unsigned char kInvalidFieldInCdb = 0x24, kInvalidFieldInParameterList = 0x26;
    // A check condition with sense key 5 and code 0x24 gets the status name for a refused command
    // field, where 0x26 gets the one for a refused parameter list.
    SCSIStatus::AddStatusDescription(kCommandStatus, kCheckCondition, kIllegalRequest, kInvalidFieldInCdb,
                                     kAnyQualifier, OperationReturn::ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB);
    SCSIStatus::AddStatusDescription(kCommandStatus, kCheckCondition, kIllegalRequest, kInvalidFieldInParameterList,
                                     kAnyQualifier, OperationReturn::ATTR_VALUE_STATUS_INVALID_FIELD_IN_PARAMETER_LIST);
    // The overrun and the underrun are known by a status number alone, so they use the shorter
    // form, without sense key or code.
    SCSIStatus::AddStatusDescription(static_cast<int>(InfoMgr::kStatusBufferOverrun),
                                     OperationReturn::ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN);
    SCSIStatus::AddStatusDescription(static_cast<int>(InfoMgr::kStatusBufferUnderrun),
                                     OperationReturn::ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_UNDERRUN);
}

void InitializeModule() {
    // Done first, so the names are in place before any operation is declared.
    RegisterCommandStatusDescriptions();
    // The registry is given a creator and not an event source, and this function keeps no pointer
    // to it. The leading :: picks the class at global scope, whatever this namespace calls by the
    // same name.
    RegisterEventSource(EventSourceInfoManager::EVENT_SOURCE_INFO_MANAGER,
                        new EventSourceCreator<::EventSourceInfoManager>());
    // Only the function's address is passed; no search runs here. The schema can thus reach the
    // discovery code without including it.
    Schema::SetStorageSystemFinder(&Operations::DiscoverStorageSystem::FindStorageSystems);
    // The table and the creators it points to have static storage, so the pointers stay valid
    // after this call returns.
    DeclareOperations(kDeclarations);
}

}  // namespace StorageMod
}  // namespace Interface
