/*
 * Connects five presentation reads to the schema. Each row of a constant table joins a device
 * class, its type name and the creator of one operation, and InitializeModule passes the whole
 * table on in a single call. No device is touched here.
 */
#include "core/operationdeclarations.h"
#include "modules/presentationmod/presentationmod.h"
#include "modules/presentationmod/readarraycontrollerpresentation.h"
#include "modules/presentationmod/readarraypresentation.h"
#include "modules/presentationmod/readhostbusadapterpresentation.h"
#include "modules/presentationmod/readphysicaldrivepresentation.h"
#include "modules/presentationmod/readstoragesystempresentation.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/hostbusadapter.h"
#include "schema/physicaldrive.h"
#include "schema/storagesystem.h"

namespace Interface {
namespace PresentationMod {

namespace {

// The creators are objects at namespace scope because the constexpr table below stores their
// addresses, and only objects with static storage have addresses that are constant expressions.
// They also last as long as the table that points to them.
DeviceOperationCreator<Operations::ReadArrayPresentation> s_arrayLabel;
DeviceOperationCreator<Operations::ReadArrayControllerPresentation> s_controllerName;
DeviceOperationCreator<Operations::ReadHostBusAdapterPresentation> s_adapterName;
DeviceOperationCreator<Operations::ReadPhysicalDrivePresentation> s_marketedCapacity;
DeviceOperationCreator<Operations::ReadStorageSystemPresentation> s_storageSystemName;

// The host-bus-adapter kind enters the schema registry here.
constexpr OperationDeclaration kDeclarations[] = {
    declarationFor<Schema::Array>(StorageMod::Array::ATTR_VALUE_TYPE_ARRAY, &s_arrayLabel),
    declarationFor<Schema::ArrayController>(StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                                            &s_controllerName),
    declarationFor<Schema::HostBusAdapter>(StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA, &s_adapterName),
    declarationFor<Schema::PhysicalDrive>(StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE,
                                          &s_marketedCapacity),
    declarationFor<Schema::StorageSystem>(StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM,
                                          &s_storageSystemName),
};

}  // namespace

// A new presentation read needs both a creator and a row; a creator without a row is not declared.
void InitializeModule() { DeclareOperations(kDeclarations); }

}  // namespace PresentationMod
}  // namespace Interface
