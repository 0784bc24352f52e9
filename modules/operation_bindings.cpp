/*
 * Tells the device core which operations belong to which kind of device. The pairs sit in one
 * compile-time table of two names per row, the kind's type name and the operation's name, and
 * BindOperations walks it from top to bottom, handing each row to Core::Device::RegisterOperation.
 * No operation object is created or run here; the names are the only link to the modules that
 * declare the operations. Row order carries meaning, since re-enumeration follows it within a
 * kind, so moving a row changes behaviour even though the set of pairs stays the same.
 */
#include "modules/operation_bindings.h"

#include <iterator>

#include "core/device.h"
#include "core/kelmmod.h"
#include "modules/cachemod/cachemodnames.h"
#include "modules/presentationmod/presentationmodnames.h"
#include "operations/configmodnames.h"
#include "schema/storagemodnames.h"
#include "text/keys.h"

namespace Modules {

namespace {

namespace Cache = Interface::CacheMod::ArrayController;
namespace Config = Interface::ConfigMod;
namespace Storage = Interface::StorageMod;

// Short names for the fourteen kinds, so that the table reads as plain pairs. Each points at the
// vocabulary's own constant instead of repeating its text, which keeps the name used for binding
// the same as the one used wherever that constant is used. This first one comes from the core
// vocabulary, the other thirteen from the storage vocabulary.
constexpr const char* kModRoot = Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
constexpr const char* kStorageSystem = Storage::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
constexpr const char* kController = Storage::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
constexpr const char* kEnclosure = Storage::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE;
// The cage has no blink constant of its own in the table: its blink row uses the array
// controller's.
constexpr const char* kDriveCage = Storage::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE;
constexpr const char* kArray = Storage::Array::ATTR_VALUE_TYPE_ARRAY;
constexpr const char* kLogicalDrive = Storage::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE;
// Blink, erase, stop-erase and enable-erased are bound to this kind through the logical drive's
// constants, so a change to one of those constants reaches both kinds of drive.
constexpr const char* kPhysicalDrive = Storage::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE;
// Mirror and parity groups have one row each, the association with their physical drives. The
// groups themselves are found by the logical drive's two discovery rows.
constexpr const char* kMirrorGroup = Storage::MirrorGroup::ATTR_VALUE_TYPE_MIRROR_GROUP;
constexpr const char* kParityGroup = Storage::ParityGroup::ATTR_VALUE_TYPE_PARITY_GROUP;
constexpr const char* kInitiator = Storage::Initiator::ATTR_VALUE_TYPE_INITIATOR;
constexpr const char* kSep = Storage::SEP::ATTR_VALUE_TYPE_SEP;
// The presentation module declares its adapter name under this same constant. In the table the
// kind has a single row, the diagnostic read.
constexpr const char* kAdapter = Storage::HostBusAdapter::ATTR_VALUE_TYPE_HBA;
constexpr const char* kTapeDrive = Storage::TapeDrive::ATTR_VALUE_TYPE_TAPE_DRIVE;

// The diagnostic module's operations, by their catalogue names.
constexpr const char* kDiagnosticInfo = ::OPERATION_READ_DEVICE_DIAGNOSTIC_INFO;
// The leading colons take these three names from the global namespace, where the diagnostic
// vocabulary puts them, unlike the names reached through the Cache, Config and Storage aliases.
// This one is bound to storage systems and array controllers only.
constexpr const char* kConfigurationData = ::OPERATION_READ_CONFIGURATION_DATA;
// Bound to physical drives alone, as the last row of that kind, after the diagnostic read.
constexpr const char* kFailPhysicalDrive = ::OPERATION_WRITE_FAIL_PHYSICAL_DRIVE;

// One binding: the kind by its type name, the operation by its name.
struct OperationBinding {
    // Both members are bare pointers to constants with static storage. The row owns nothing and
    // needs no clean-up, and a row built from a temporary string would not compile in the
    // constexpr table.
    const char* kind;
    // The name alone, without the namespace it was taken from, so nothing in a row records which
    // module the operation belongs to.
    const char* operation;
};

// Rows are grouped by kind and their order within a group matters. A logical drive's information
// read, for example, stands before the discovery of its mirror and parity groups, so
// re-enumeration performs it first. The namespace of an operation constant does not tell which
// kind it is bound to: the storage system takes its unassigned-drive row from the controller's
// constants, and the root, storage system and controller share one cache-settings constant. Go by
// the first column. An operation offered by several kinds needs one row for each, as the
// diagnostic read shows with its ten rows.
constexpr OperationBinding kOperationBindings[] = {
    {kModRoot, Cache::OPERATION_WRITE_CACHE_SETTINGS},
    {kModRoot, Storage::ModRoot::OPERATION_DISCOVER_HOST_BUS_ADAPTERS},
    {kModRoot, Storage::ModRoot::OPERATION_DISCOVER_ARRAY_CONTROLLERS},
    {kModRoot, Storage::ModRoot::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY},
    {kModRoot, Storage::ModRoot::OPERATION_DISCOVER_STORAGE_SYSTEMS},

    {kStorageSystem, Cache::OPERATION_WRITE_CACHE_SETTINGS},
    {kStorageSystem, Storage::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO},
    {kStorageSystem, Storage::StorageSystem::OPERATION_DISCOVER_STORAGE_ENCLOSURES},
    {kStorageSystem, Storage::StorageSystem::OPERATION_DISCOVER_ARRAY_CONTROLLERS},
    {kStorageSystem, Storage::StorageSystem::OPERATION_DISCOVER_ARRAYS},
    {kStorageSystem, Storage::StorageSystem::OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE},
    {kStorageSystem, Storage::StorageSystem::OPERATION_DISCOVER_PHYSICAL_DRIVES},
    {kStorageSystem, Storage::StorageSystem::OPERATION_DISCOVER_INITIATORS},
    {kStorageSystem, Storage::StorageSystem::OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR},
    {kStorageSystem, Storage::StorageSystem::OPERATION_DISCOVER_TAPE_DRIVES},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_CREATE_INITIATOR},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_LOCK_STORAGE_SYSTEM},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_MANAGE_BOX_NAME},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_MANAGE_SSP_ACL},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_CREATE_ARRAY},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS},
    {kStorageSystem, Config::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE},
    {kStorageSystem, Storage::Device::OPERATION_WRITE_REENUMERATE},
    {kStorageSystem, Config::StorageSystem::OPERATION_WRITE_DEVICE_BLINK},
    {kStorageSystem, kDiagnosticInfo},
    {kStorageSystem, kConfigurationData},

    {kController, Cache::OPERATION_WRITE_CACHE_SETTINGS},
    {kController, Storage::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO},
    {kController, Storage::ArrayController::OPERATION_DISCOVER_SEPS},
    {kController, Storage::ArrayController::OPERATION_DISCOVER_STORAGE_ENCLOSURES},
    {kController, Storage::ArrayController::OPERATION_DISCOVER_ARRAYS},
    {kController, Storage::ArrayController::OPERATION_DISCOVER_PHYSICAL_DRIVES},
    {kController, Storage::ArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER},
    {kController, Storage::ArrayController::OPERATION_DISCOVER_TAPE_DRIVES},
    {kController, Config::ArrayController::OPERATION_WRITE_CLEAR_CONFIGURATION},
    {kController, Config::ArrayController::OPERATION_WRITE_CREATE_ARRAY},
    {kController, Config::ArrayController::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS},
    {kController, Config::ArrayController::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR},
    {kController, Config::ArrayController::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS},
    {kController, Config::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE},
    {kController, Config::ArrayController::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE},
    {kController, Storage::ArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE},
    {kController, Storage::ArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE},
    {kController, Config::ArrayController::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE},
    {kController, Config::ArrayController::OPERATION_WRITE_DEVICE_BLINK},
    {kController, Config::ArrayController::OPERATION_WRITE_DISABLE_OTHER_CONTROLLER},
    {kController, Storage::Device::OPERATION_WRITE_REENUMERATE},
    {kController, kDiagnosticInfo},
    {kController, kConfigurationData},

    {kEnclosure, Storage::StorageEnclosure::OPERATION_DISCOVER_SEPS},
    {kEnclosure, Storage::StorageEnclosure::OPERATION_DISCOVER_DRIVE_CAGES},
    {kEnclosure, Config::StorageEnclosure::OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER},
    {kEnclosure, Config::StorageEnclosure::OPERATION_WRITE_DEVICE_BLINK},
    {kEnclosure, kDiagnosticInfo},

    {kDriveCage, Storage::DriveCage::OPERATION_DISCOVER_PHYSICAL_DRIVES},
    {kDriveCage, Storage::DriveCage::OPERATION_DISCOVER_TAPE_DRIVES},
    {kDriveCage, Config::ArrayController::OPERATION_WRITE_DEVICE_BLINK},
    {kDriveCage, kDiagnosticInfo},

    {kArray, Storage::Array::OPERATION_READ_ARRAY_INFO},
    {kArray, Storage::Array::OPERATION_DISCOVER_LOGICAL_DRIVES},
    {kArray, Storage::Array::OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE},
    {kArray, Config::Array::OPERATION_WRITE_CREATE_LOGICAL_DRIVE},
    {kArray, Config::Array::OPERATION_WRITE_DELETE_ARRAY},
    {kArray, Config::Array::OPERATION_WRITE_DEVICE_BLINK},
    {kArray, Config::Array::OPERATION_WRITE_EXPAND_ARRAY},
    {kArray, Config::Array::OPERATION_WRITE_REPLACE_ARRAY},
    {kArray, Config::Array::OPERATION_WRITE_SHRINK_ARRAY},
    {kArray, Config::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE},
    {kArray, Config::Array::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE},
    {kArray, Config::Array::OPERATION_WRITE_SPLIT_ARRAY},
    {kArray, Config::Array::OPERATION_WRITE_JOIN_ARRAY},
    {kArray, Interface::PresentationMod::Array::OPERATION_READ_ARRAY_PRESENTATION},
    {kArray, kDiagnosticInfo},

    {kLogicalDrive, Storage::LogicalDrive::OPERATION_READ_LOGICAL_DRIVE_INFO},
    {kLogicalDrive, Storage::LogicalDrive::OPERATION_READ_EXPAND_REBUILD_INFO},
    {kLogicalDrive, Storage::LogicalDrive::OPERATION_DISCOVER_MIRROR_GROUPS},
    {kLogicalDrive, Storage::LogicalDrive::OPERATION_DISCOVER_PARITY_GROUPS},
    {kLogicalDrive, Storage::LogicalDrive::OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR},
    {kLogicalDrive, Storage::LogicalDrive::OPERATION_DISCOVER_DISK_EXTENTS},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_MANAGE_SSP_ACL},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_REORDER_LOGICAL_DRIVE},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_SET_PREFERRED_PATH},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_DELETE_LOGICAL_DRIVE},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_DEVICE_BLINK},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_REENABLE_LOGICAL_DRIVE},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_ENABLE_ERASED_DRIVE},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_ERASE_DRIVE},
    {kLogicalDrive, Config::LogicalDrive::OPERATION_WRITE_STOP_DRIVE_ERASE},
    {kLogicalDrive, kDiagnosticInfo},

    {kPhysicalDrive, Storage::PhysicalDrive::OPERATION_READ_PHYSICAL_DRIVE_INFO},
    {kPhysicalDrive, Storage::PhysicalDrive::OPERATION_DISCOVER_PHYS},
    {kPhysicalDrive, Config::LogicalDrive::OPERATION_WRITE_DEVICE_BLINK},
    {kPhysicalDrive, Config::LogicalDrive::OPERATION_WRITE_ENABLE_ERASED_DRIVE},
    {kPhysicalDrive, Config::LogicalDrive::OPERATION_WRITE_ERASE_DRIVE},
    {kPhysicalDrive, Config::LogicalDrive::OPERATION_WRITE_STOP_DRIVE_ERASE},
    {kPhysicalDrive, kDiagnosticInfo},
    {kPhysicalDrive, kFailPhysicalDrive},

    {kMirrorGroup, Storage::MirrorGroup::OPERATION_ASSOCIATION_MIRROR_GROUP_PHYSICAL_DRIVE},
    {kParityGroup, Storage::ParityGroup::OPERATION_ASSOCIATION_PARITY_GROUP_PHYSICAL_DRIVE},
    {kInitiator, Config::Initiator::OPERATION_WRITE_MANAGE_CONNECTION_NAME},
    {kInitiator, Config::Initiator::OPERATION_WRITE_MANAGE_HOST_MODE},
    {kInitiator, kDiagnosticInfo},
    {kSep, Config::SEP::OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE},
    {kAdapter, kDiagnosticInfo},
    {kTapeDrive, kDiagnosticInfo},
};

// Makes adding or dropping a row a deliberate act, since the number must change with it. The
// groups add up as 5 for the root, 29 storage system, 23 controller, 5 enclosure, 4 drive cage, 15
// array, 19 logical drive, 8 physical drive, and 8 for the remaining six kinds, which gives 116.
// Only the total is checked: a swapped order, a repeated pair or a row under another kind still
// compiles, so compare those by eye.
static_assert(std::size(kOperationBindings) == 116, "116 bindings over fourteen kinds");

}  // namespace

// Keeps no record of having run, so a second call hands over all 116 pairs again. The table is a
// compile-time constant, so this function does not depend on the order in which static objects are
// constructed.
void BindOperations() {
    // A plain forward walk is what turns row order into binding order. Sorting the rows, or
    // collecting them in a container that orders by name, would lose the sequence that
    // re-enumeration relies on.
    for (const OperationBinding& binding : kOperationBindings)
        Core::Device::RegisterOperation(binding.kind, binding.operation);
}

}  // namespace Modules
