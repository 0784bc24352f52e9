/*
 * Ties the four diagnostic operations to the device kinds they serve. InitializeModule walks a
 * table in which each row joins a kind's name, the operation list of that kind's registry and the
 * creator of one operation. For each row it registers the list and then the creator under the
 * kind's name. The creators are static objects shared between rows, so the pointers handed over
 * stay valid after the function returns. Offering an operation on another kind takes one more row,
 * and a new operation also needs its own static creator.
 */
#include "diagnostics/diagnosticmod.h"

#include "core/operationdeclarations.h"
#include "core/operationregistry.h"
#include "diagnostics/readconfigurationdata.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/readserialoutputbuffer.h"
#include "diagnostics/writefailphysicaldrive.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/drivecage.h"
#include "schema/expander.h"
#include "schema/hostbusadapter.h"
#include "schema/initiator.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"
#include "schema/sep.h"
#include "schema/storageenclosure.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "schema/tapedrive.h"

namespace Interface {
namespace DiagnosticMod {

namespace {

namespace SM = Interface::StorageMod;

// One creator per operation class for the whole run; the core keeps the first creator of each
// operation name and ignores the others, so none is ever freed or lost.
DeviceOperationCreator<Operations::ReadDeviceDiagnosticInfo> s_diagnosticInfoCreator;
// Declared for array controllers and storage systems.
DeviceOperationCreator<Operations::ReadConfigurationData> s_configurationDataCreator;
// Declared for storage systems only.
DeviceOperationCreator<Operations::ReadSerialOutputBuffer> s_serialOutputBufferCreator;
// Declared for physical drives only.
DeviceOperationCreator<Operations::WriteFailPhysicalDrive> s_failPhysicalDriveCreator;

// One pairing of a device kind with an operation. It owns nothing: the pointers lead to objects
// that outlive the table, which is local to InitializeModule.
struct Declaration {
    const char* kind;
    Core::OperationList* operations;
    DeviceOperationCreatorBase* creator;
};

// Picks the list by schema class at compile time. The compiler cannot check that this class fits
// the kind name in the same row, so the two must be kept in step by hand.
template <class Kind>
Core::OperationList* listOf() {
    return DeviceOperationRegistry<Kind>::DeviceOperationListPtr();
}

}  // namespace

void InitializeModule() {
    // A kind served by several operations has one row for each, with the same name and list every
    // time. A storage system, for example, has three rows that differ only in their creator.
    const Declaration declarations[] = {
        {SM::Array::ATTR_VALUE_TYPE_ARRAY, listOf<Schema::Array>(), &s_diagnosticInfoCreator},
        {SM::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, listOf<Schema::ArrayController>(),
         &s_configurationDataCreator},
        {SM::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, listOf<Schema::ArrayController>(),
         &s_diagnosticInfoCreator},
        {SM::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE, listOf<Schema::DriveCage>(), &s_diagnosticInfoCreator},
        {SM::Expander::ATTR_VALUE_TYPE_EXPANDER, listOf<Schema::Expander>(), &s_diagnosticInfoCreator},
        {SM::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE, listOf<Schema::LogicalDrive>(), &s_diagnosticInfoCreator},
        {SM::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, listOf<Schema::PhysicalDrive>(), &s_diagnosticInfoCreator},
        {SM::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, listOf<Schema::PhysicalDrive>(),
         &s_failPhysicalDriveCreator},
        {SM::SEP::ATTR_VALUE_TYPE_SEP, listOf<Schema::SEP>(), &s_diagnosticInfoCreator},
        {SM::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE, listOf<Schema::StorageEnclosure>(),
         &s_diagnosticInfoCreator},
        {SM::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM, listOf<Schema::StorageSystem>(),
         &s_configurationDataCreator},
        {SM::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM, listOf<Schema::StorageSystem>(), &s_diagnosticInfoCreator},
        {SM::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM, listOf<Schema::StorageSystem>(),
         &s_serialOutputBufferCreator},
        {SM::HostBusAdapter::ATTR_VALUE_TYPE_HBA, listOf<Schema::HostBusAdapter>(), &s_diagnosticInfoCreator},
        {SM::Initiator::ATTR_VALUE_TYPE_INITIATOR, listOf<Schema::Initiator>(), &s_diagnosticInfoCreator},
        {SM::TapeDrive::ATTR_VALUE_TYPE_TAPE_DRIVE, listOf<Schema::TapeDrive>(), &s_diagnosticInfoCreator},
    };
    for (const Declaration& declaration : declarations) {
        // Repeated for each row of a kind, so the same list is registered again under the same
        // name. It comes before the creator, so the kind has its list by the time an operation is
        // added to it.
        RegisterSchema(declaration.kind, declaration.operations);
        RegisterOperation(declaration.kind, declaration.creator);
    }
}

}  // namespace DiagnosticMod
}  // namespace Interface
