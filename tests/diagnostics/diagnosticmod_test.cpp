// The diagnostic module's registration: the sixteen (kind, operation) pairs it declares, each
// bindable to its own kind's list, and nothing else; and the vocabulary's texts.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <typeinfo>

#include "core/operationregistry.h"
#include "diagnostics/diagnosticmod.h"
#include "diagnostics/readconfigurationdata.h"
#include "diagnostics/readserialoutputbuffer.h"
#include "diagnostics/writefailphysicaldrive.h"
#include "schema/array.h"
#include "schema/drivecage.h"
#include "schema/expander.h"
#include "schema/initiator.h"
#include "schema/logicaldrive.h"
#include "schema/sep.h"
#include "schema/storageenclosure.h"

namespace {

// One row of the tables that drive both registration tests. A test registers the kind and
// operation by name, then looks at the list to see what came of it. The type is held by reference,
// which is sound because the objects typeid yields last until the program ends. In the table of
// undeclared pairs typeid(void) only fills the field, and nothing compares it.
struct Pair {
    const char* kind;
    const char* operation;
    Core::OperationList* list;
    const std::type_info& type;
};

// Gives the operation list that belongs to one device class. The list is reached through the
// class's own registry, so a registration that lands in another kind's list leaves this one's size
// unchanged and the test sees it.
template <class Kind>
Core::OperationList* listOf() {
    return DeviceOperationRegistry<Kind>::DeviceOperationListPtr();
}

class DiagnosticModule : public DiagnosticTest {
protected:
    // The command module is initialized first, through the base fixture, and the diagnostic module
    // after it. Without the second call the tests would have no diagnostic declarations to look
    // up.
    void SetUp() override {
        DiagnosticTest::SetUp();
        Interface::DiagnosticMod::InitializeModule();
    }
};

// Registers each pair by its texts and checks the entry this adds: its name, its concrete class
// and the list it went into. Kind and operation are both needed to pick the result, since a
// storage system has three rows and a controller and a physical drive have two each.
TEST_F(DiagnosticModule, DeclaresItsSixteenPairsEachBoundToItsOwnKindsList) {
    using namespace Operations;
    const char* const info = "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO";
    const Pair pairs[] = {
        {"ATTR_VALUE_TYPE_ARRAY", info, listOf<Schema::Array>(), typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_READ_CONFIGURATION_DATA", listOf<Schema::ArrayController>(),
         typeid(ReadConfigurationData)},
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", info, listOf<Schema::ArrayController>(), typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_DRIVE_CAGE", info, listOf<Schema::DriveCage>(), typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_EXPANDER", info, listOf<Schema::Expander>(), typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", info, listOf<Schema::LogicalDrive>(), typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", info, listOf<Schema::PhysicalDrive>(), typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "OPERATION_WRITE_FAIL_PHYSICAL_DRIVE", listOf<Schema::PhysicalDrive>(),
         typeid(WriteFailPhysicalDrive)},
        {"ATTR_VALUE_TYPE_SEP", info, listOf<Schema::SEP>(), typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", info, listOf<Schema::StorageEnclosure>(),
         typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_READ_CONFIGURATION_DATA", listOf<Schema::StorageSystem>(),
         typeid(ReadConfigurationData)},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", info, listOf<Schema::StorageSystem>(), typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_READ_SERIAL_OUTPUT_BUFFER", listOf<Schema::StorageSystem>(),
         typeid(ReadSerialOutputBuffer)},
        {"ATTR_VALUE_TYPE_HBA", info, listOf<Schema::HostBusAdapter>(), typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_INITIATOR", info, listOf<Schema::Initiator>(), typeid(ReadDeviceDiagnosticInfo)},
        {"ATTR_VALUE_TYPE_TAPE_DRIVE", info, listOf<Schema::TapeDrive>(), typeid(ReadDeviceDiagnosticInfo)},
    };
    for (const Pair& pair : pairs) {
        const size_t before = pair.list->size();
        Core::Device::RegisterOperation(pair.kind, pair.operation);
        // This has to be an ASSERT. Had nothing been added, the iterator below would stop at the
        // end of the list, and reading through it would be undefined.
        ASSERT_EQ(before + 1, pair.list->size()) << pair.kind << " " << pair.operation;
        Core::OperationList::iterator last = pair.list->begin();
        // The new entry is expected at the back. With two entries before, two steps from the
        // beginning reach the third, which is the new one.
        for (size_t i = 0; i < before; ++i) ++last;
        const Core::DeviceOperation& bound = **last;
        EXPECT_EQ(pair.operation, text(bound.name()));
        // Since bound is a reference to a polymorphic object, typeid gives the class of the object
        // itself and not DeviceOperation.
        EXPECT_EQ(pair.type, typeid(bound));
        // Takes the entry out again, because the list outlives this pass. Later rows for the same
        // kind, and other tests that use these lists, then find it as it was.
        pair.list->erase(last);
    }
}

// Each row joins a kind and an operation that are both declared, but not with each other.
// Registering such a pair must leave the list at its old size, which shows that the lookup goes by
// the pair and not by either name alone.
TEST_F(DiagnosticModule, DeclaresNoOtherPairs) {
    const Pair undeclared[] = {
        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "OPERATION_READ_CONFIGURATION_DATA", listOf<Schema::PhysicalDrive>(),
         typeid(void)},
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_READ_SERIAL_OUTPUT_BUFFER", listOf<Schema::ArrayController>(),
         typeid(void)},
        {"ATTR_VALUE_TYPE_TAPE_DRIVE", "OPERATION_WRITE_FAIL_PHYSICAL_DRIVE", listOf<Schema::TapeDrive>(),
         typeid(void)},
    };
    for (const Pair& pair : undeclared) {
        const size_t before = pair.list->size();
        Core::Device::RegisterOperation(pair.kind, pair.operation);
        EXPECT_EQ(before, pair.list->size()) << pair.kind << " " << pair.operation;
    }
}

// The comparisons are by text and not by address, so the groups may hold separate copies of a
// name. No fixture is used, as the constants are read directly and no device or operation list
// takes part.
TEST(DiagnosticVocabulary, EveryNameIsItsOwnTextInEveryGroupThatHoldsIt) {
    namespace DM = Interface::DiagnosticMod;
    EXPECT_STREQ("ATTR_VALUE_DEVICE_FLAG_WIDE_SCSI_TRANSFERS_ENABLED",
                 DM::PhysicalDrive::ATTR_VALUE_DEVICE_FLAG_WIDE_SCSI_TRANSFERS_ENABLED);
    EXPECT_STREQ("ATTR_NAME_FAN_MODULE_STATUS", DM::StorageEnclosure::ATTR_NAME_FAN_MODULE_STATUS);
    EXPECT_STREQ("ATTR_VALUE_SLOT_CONTROL_ACTIVE_ACTIVE_FLAGS_ENABLED",
                 DM::ArrayController::ATTR_VALUE_SLOT_CONTROL_ACTIVE_ACTIVE_FLAGS_ENABLED);
    EXPECT_STREQ("ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_COUNT_ZERO",
                 DM::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_COUNT_ZERO);
    // One name that seven groups hold. A copy with a differing text in one of them would make a
    // lookup by that group's constant miss the node.
    for (const char* copy :
         {DM::AttributeComposite::ATTR_NAME_DIAGNOSTIC_DATA, DM::ArrayController::ATTR_NAME_DIAGNOSTIC_DATA,
          DM::DriveCage::ATTR_NAME_DIAGNOSTIC_DATA, DM::LogicalDrive::ATTR_NAME_DIAGNOSTIC_DATA,
          DM::PhysicalDrive::ATTR_NAME_DIAGNOSTIC_DATA, DM::StorageEnclosure::ATTR_NAME_DIAGNOSTIC_DATA,
          DM::StorageSystem::ATTR_NAME_DIAGNOSTIC_DATA})
        EXPECT_STREQ("ATTR_NAME_DIAGNOSTIC_DATA", copy);
    EXPECT_STREQ("ATTR_VALUE_MAINTENANCE_FLAGS_BLINKING", DM::StorageSystem::ATTR_VALUE_MAINTENANCE_FLAGS_BLINKING);
}

}  // namespace
