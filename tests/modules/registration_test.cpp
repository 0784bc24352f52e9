// Operation registration at start-up: which pairs the modules declare, which operations each
// kind then offers and in which order, and that a second registration changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/operationdeclarations.h"
#include "modules/qrmcommon.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/diskextent.h"
#include "schema/drivecage.h"
#include "schema/drivegroup.h"
#include "schema/expander.h"
#include "schema/hostbusadapter.h"
#include "schema/initiator.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/phy.h"
#include "schema/physicaldrive.h"
#include "schema/sep.h"
#include "schema/storageenclosure.h"
#include "schema/storagesystem.h"
#include "schema/tapedrive.h"

namespace {

using Names = std::vector<std::string>;

// Operations whose classes the program does not hold yet: they are declared and offered from
// the day their class comes in, and this list shrinks with it.
const std::set<std::string> kNotYetBuilt = {
    // Discovery, associations and readers of the storage kinds.
    // The configuration module's operations.
};

// Every kind's bindings in binding order, as the program offers them once every class is in.
const std::map<std::string, Names> kBindings = {
    {"ATTR_VALUE_TYPE_MOD_ROOT",
     {"OPERATION_WRITE_CACHE_SETTINGS", "OPERATION_DISCOVER_HOST_BUS_ADAPTERS", "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
      "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY", "OPERATION_DISCOVER_STORAGE_SYSTEMS"}},
    {"ATTR_VALUE_TYPE_STORAGE_SYSTEM",
     {"OPERATION_WRITE_CACHE_SETTINGS",
      "OPERATION_READ_STORAGE_SYSTEM_INFO",
      "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
      "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
      "OPERATION_DISCOVER_ARRAYS",
      "OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE",
      "OPERATION_DISCOVER_PHYSICAL_DRIVES",
      "OPERATION_DISCOVER_INITIATORS",
      "OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR",
      "OPERATION_DISCOVER_TAPE_DRIVES",
      "OPERATION_WRITE_CREATE_INITIATOR",
      "OPERATION_WRITE_LOCK_STORAGE_SYSTEM",
      "OPERATION_WRITE_MANAGE_BOX_NAME",
      "OPERATION_WRITE_MANAGE_SSP_ACL",
      "OPERATION_WRITE_MANAGE_SSP_STATE",
      "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
      "OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM",
      "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE",
      "OPERATION_WRITE_CLEAR_CONFIGURATION",
      "OPERATION_WRITE_CREATE_ARRAY",
      "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS",
      "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
      "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
      "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE",
      "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE",
      "OPERATION_WRITE_REENUMERATE",
      "OPERATION_WRITE_DEVICE_BLINK",
      "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO",
      "OPERATION_READ_CONFIGURATION_DATA"}},
    {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
     {"OPERATION_WRITE_CACHE_SETTINGS",
      "OPERATION_READ_ARRAY_CONTROLLER_INFO",
      "OPERATION_DISCOVER_SEPS",
      "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
      "OPERATION_DISCOVER_ARRAYS",
      "OPERATION_DISCOVER_PHYSICAL_DRIVES",
      "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER",
      "OPERATION_DISCOVER_TAPE_DRIVES",
      "OPERATION_WRITE_CLEAR_CONFIGURATION",
      "OPERATION_WRITE_CREATE_ARRAY",
      "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS",
      "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
      "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
      "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE",
      "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE",
      "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE",
      "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE",
      "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
      "OPERATION_WRITE_DEVICE_BLINK",
      "OPERATION_WRITE_DISABLE_OTHER_CONTROLLER",
      "OPERATION_WRITE_REENUMERATE",
      "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO",
      "OPERATION_READ_CONFIGURATION_DATA"}},
    {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE",
     {"OPERATION_DISCOVER_SEPS", "OPERATION_DISCOVER_DRIVE_CAGES",
      "OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER", "OPERATION_WRITE_DEVICE_BLINK",
      "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO"}},
    {"ATTR_VALUE_TYPE_DRIVE_CAGE",
     {"OPERATION_DISCOVER_PHYSICAL_DRIVES", "OPERATION_DISCOVER_TAPE_DRIVES", "OPERATION_WRITE_DEVICE_BLINK",
      "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO"}},
    {"ATTR_VALUE_TYPE_ARRAY",
     {"OPERATION_READ_ARRAY_INFO", "OPERATION_DISCOVER_LOGICAL_DRIVES", "OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE",
      "OPERATION_WRITE_CREATE_LOGICAL_DRIVE", "OPERATION_WRITE_DELETE_ARRAY", "OPERATION_WRITE_DEVICE_BLINK",
      "OPERATION_WRITE_EXPAND_ARRAY", "OPERATION_WRITE_REPLACE_ARRAY", "OPERATION_WRITE_SHRINK_ARRAY",
      "OPERATION_WRITE_MANAGE_SPARE_DRIVE", "OPERATION_WRITE_CONFIGURE_UNUSED_SPACE", "OPERATION_WRITE_SPLIT_ARRAY",
      "OPERATION_WRITE_JOIN_ARRAY", "OPERATION_READ_ARRAY_PRESENTATION", "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO"}},
    {"ATTR_VALUE_TYPE_LOGICAL_DRIVE",
     {"OPERATION_READ_LOGICAL_DRIVE_INFO", "OPERATION_READ_EXPAND_REBUILD_INFO", "OPERATION_DISCOVER_MIRROR_GROUPS",
      "OPERATION_DISCOVER_PARITY_GROUPS", "OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR",
      "OPERATION_DISCOVER_DISK_EXTENTS", "OPERATION_WRITE_MANAGE_SSP_ACL", "OPERATION_WRITE_REORDER_LOGICAL_DRIVE",
      "OPERATION_WRITE_SET_PREFERRED_PATH", "OPERATION_WRITE_DELETE_LOGICAL_DRIVE", "OPERATION_WRITE_DEVICE_BLINK",
      "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE", "OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE",
      "OPERATION_WRITE_REENABLE_LOGICAL_DRIVE", "OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME",
      "OPERATION_WRITE_ENABLE_ERASED_DRIVE", "OPERATION_WRITE_ERASE_DRIVE", "OPERATION_WRITE_STOP_DRIVE_ERASE",
      "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO"}},
    {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
     {"OPERATION_READ_PHYSICAL_DRIVE_INFO", "OPERATION_DISCOVER_PHYS", "OPERATION_WRITE_DEVICE_BLINK",
      "OPERATION_WRITE_ENABLE_ERASED_DRIVE", "OPERATION_WRITE_ERASE_DRIVE", "OPERATION_WRITE_STOP_DRIVE_ERASE",
      "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO", "OPERATION_WRITE_FAIL_PHYSICAL_DRIVE"}},
    {"ATTR_VALUE_TYPE_MIRROR_GROUP", {"OPERATION_ASSOCIATION_MIRROR_GROUP_PHYSICAL_DRIVE"}},
    {"ATTR_VALUE_TYPE_PARITY_GROUP", {"OPERATION_ASSOCIATION_PARITY_GROUP_PHYSICAL_DRIVE"}},
    {"ATTR_VALUE_TYPE_INITIATOR",
     {"OPERATION_WRITE_MANAGE_CONNECTION_NAME", "OPERATION_WRITE_MANAGE_HOST_MODE",
      "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO"}},
    {"ATTR_VALUE_TYPE_SEP", {"OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE"}},
    {"ATTR_VALUE_TYPE_HBA", {"OPERATION_READ_DEVICE_DIAGNOSTIC_INFO"}},
    {"ATTR_VALUE_TYPE_TAPE_DRIVE", {"OPERATION_READ_DEVICE_DIAGNOSTIC_INFO"}},
    {"ATTR_VALUE_TYPE_EXPANDER", {}},
    {"ATTR_VALUE_TYPE_PHY", {}},
    {"ATTR_VALUE_TYPE_DISK_EXTENT", {}},
};

// The declared pairs, module by module, that no kind is bound to.
const std::vector<std::pair<std::string, std::string>> kDeclaredUnbound = {
    {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_DISCOVER_EXPANDERS"},
    {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", "OPERATION_DISCOVER_EXPANDERS"},
    {"ATTR_VALUE_TYPE_EXPANDER", "OPERATION_DISCOVER_PHYS"},
    {"ATTR_VALUE_TYPE_SEP", "OPERATION_DISCOVER_PHYS"},
    {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_READ_BMIC_COMMAND"},
    {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_READ_BMIC_COMMAND"},
    {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", "OPERATION_READ_SCSI_COMMAND"},
    {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", "OPERATION_WRITE_SCSI_COMMAND"},
    {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "OPERATION_ASSOCIATION_PHYSICAL_DRIVE_PHYSICAL_DRIVE"},
    {"ATTR_VALUE_TYPE_MOD_ROOT", "OPERATION_WRITE_SET_DEVICE_BOOTABLE"},
    {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_WRITE_SET_DEVICE_BOOTABLE"},
    {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_WRITE_SET_DEVICE_BOOTABLE"},
    {"ATTR_VALUE_TYPE_TAPE_DRIVE", "OPERATION_WRITE_ENABLE_ZRCV_MODE"},
    {"ATTR_VALUE_TYPE_TAPE_DRIVE", "OPERATION_WRITE_DISABLE_ZRCV_MODE"},
    {"ATTR_VALUE_TYPE_ARRAY", "OPERATION_WRITE_ERASE_DRIVE"},
    {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_WRITE_ERASE_DRIVE"},
    {"ATTR_VALUE_TYPE_ARRAY", "OPERATION_WRITE_MOVE_ARRAY"},
    {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_WRITE_FLUSH_DISABLE_CACHE"},
    {"ATTR_VALUE_TYPE_MOD_ROOT", "OPERATION_WRITE_CACHE_SERIALIZATION"},
    {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_WRITE_CACHE_SERIALIZATION"},
    {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_WRITE_CACHE_SERIALIZATION"},
    {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_WRITE_SAVE_VIRTUAL_STATE"},
    {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_WRITE_SAVE_VIRTUAL_STATE"},
    {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_WRITE_TRANSACTION_SETTINGS"},
    {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_WRITE_TRANSACTION_SETTINGS"},
    {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION"},
    {"ATTR_VALUE_TYPE_HBA", "OPERATION_READ_HOST_BUS_ADAPTER_PRESENTATION"},
    {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "OPERATION_READ_PHYSICAL_DRIVE_PRESENTATION"},
    {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_READ_STORAGE_SYSTEM_PRESENTATION"},
    {"ATTR_VALUE_TYPE_EXPANDER", "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO"},
    {"ATTR_VALUE_TYPE_SEP", "OPERATION_READ_DEVICE_DIAGNOSTIC_INFO"},
    {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_READ_SERIAL_OUTPUT_BUFFER"},
};

// Copies names across in their given order and drops those found in kNotYetBuilt. The order has to
// survive because the caller compares the result element by element with a registry list. With the
// set empty, as it stands, the result equals the input, so the five names of
// ATTR_VALUE_TYPE_MOD_ROOT come back as the same five.
Names built(const Names& names) {
    Names kept;
    for (const std::string& name : names)
        if (kNotYetBuilt.count(name) == 0) kept.push_back(name);
    return kept;
}

// Maps a kind's name to the operation list that DeviceOperationRegistry holds for the matching
// schema class. The reference is to the registry's own list and not to a snapshot, so a caller
// sees what a later RegisterOperations() does to it. A kind added to kBindings needs a row here
// too, since the tests look up each key of that table through this function.
const Core::OperationList& boundTo(const std::string& kind) {
    // Built once, on the first call, and kept for the life of the program. It stores pointers to
    // the lists rather than copies, so it does not matter whether the first call comes before or
    // after the operations are registered.
    static const std::map<std::string, Core::OperationList*> lists = {
        {"ATTR_VALUE_TYPE_MOD_ROOT", DeviceOperationRegistry<Schema::ModRoot>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", DeviceOperationRegistry<Schema::StorageSystem>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
         DeviceOperationRegistry<Schema::ArrayController>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE",
         DeviceOperationRegistry<Schema::StorageEnclosure>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_DRIVE_CAGE", DeviceOperationRegistry<Schema::DriveCage>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_ARRAY", DeviceOperationRegistry<Schema::Array>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", DeviceOperationRegistry<Schema::LogicalDrive>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", DeviceOperationRegistry<Schema::PhysicalDrive>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_MIRROR_GROUP", DeviceOperationRegistry<Schema::MirrorGroup>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_PARITY_GROUP", DeviceOperationRegistry<Schema::ParityGroup>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_INITIATOR", DeviceOperationRegistry<Schema::Initiator>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_SEP", DeviceOperationRegistry<Schema::SEP>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_HBA", DeviceOperationRegistry<Schema::HostBusAdapter>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_TAPE_DRIVE", DeviceOperationRegistry<Schema::TapeDrive>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_EXPANDER", DeviceOperationRegistry<Schema::Expander>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_PHY", DeviceOperationRegistry<Schema::Phy>::DeviceOperationListPtr()},
        {"ATTR_VALUE_TYPE_DISK_EXTENT", DeviceOperationRegistry<Schema::DiskExtent>::DeviceOperationListPtr()},
    };
    // at() throws std::out_of_range for a kind with no row, which GoogleTest reports as a failed
    // test by default. The map is const, so operator[] with its silent insertion of a null pointer
    // is not available here.
    return *lists.at(kind);
}

// Turns a registry list into plain names in the list's own order. Neither sorting nor removal of
// duplicates takes place, so an operation bound twice to a kind would show up twice and break the
// comparison with kBindings.
Names namesIn(const Core::OperationList& operations) {
    Names names;
    // push_back builds a std::string from the character pointer before the statement ends, so the
    // collected names stay valid whatever becomes of the object that name() returned.
    for (auto it = operations.begin(); it != operations.end(); ++it) names.push_back((*it)->name().c_str());
    return names;
}

// The tests keep nothing in the fixture itself. What they share is the set of lists behind
// DeviceOperationRegistry and the declarations behind IsOperationDeclared, both reached through
// calls that need no instance. They must therefore leave those as they found them, which is what
// the repeated registration below is checked for.
class OperationRegistration : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so each test starts with the bindings in
    // place even when it is run alone through a filter. The call made inside
    // ASecondRegistrationChangesNothing is thus at least the second one in the process.
    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }
};

// Compares whole vectors, so a binding that is absent, extra, repeated or out of order fails for
// its kind. The expander, phy and disk extent rows are empty on purpose: they require that nothing
// at all is bound to those kinds. EXPECT_EQ does not stop the loop, so one run reports each kind
// that differs, with its name in the message.
TEST_F(OperationRegistration, EachKindOffersItsBuiltBindingsInBindingOrder) {
    for (const auto& kind : kBindings) EXPECT_EQ(namesIn(boundTo(kind.first)), built(kind.second)) << kind.first;
}

// Declaration is looked up by the pair of kind and operation, apart from the binding lists. For
// each table row the expected answer is computed: true for a name outside kNotYetBuilt, false for
// one inside it. An operation listed there must therefore be undeclared, and taking its name out
// of the set flips the expectation here and in the binding test together.
TEST_F(OperationRegistration, EveryBindingOfABuiltOperationWasDeclaredAndNoOtherPair) {
    for (const auto& kind : kBindings)
        for (const std::string& operation : kind.second)
            EXPECT_EQ(IsOperationDeclared(kind.first.c_str(), operation.c_str()), kNotYetBuilt.count(operation) == 0)
                << kind.first << " " << operation;
    // These pairs are declared although the kind's binding list does not hold the operation. For
    // example, OPERATION_WRITE_ERASE_DRIVE is bound to logical and physical drives, while for
    // arrays and array controllers it is declared and nothing more. A pair that becomes bound
    // belongs in kBindings instead, at its place in the binding order.
    for (const auto& pair : kDeclaredUnbound)
        EXPECT_EQ(IsOperationDeclared(pair.first.c_str(), pair.second.c_str()), kNotYetBuilt.count(pair.second) == 0)
            << pair.first << " " << pair.second;
    // Samples of the negative case. The operation itself is known, being bound to storage systems
    // and array controllers, so a lookup that matched on the operation name alone would wrongly
    // answer true for an array.
    EXPECT_FALSE(IsOperationDeclared("ATTR_VALUE_TYPE_ARRAY", "OPERATION_WRITE_REENUMERATE"));
    // The same operation with the root kind, which is also a known kind with bindings of its own.
    // Both halves of the pair exist elsewhere in the tables, and still the combination must be
    // refused.
    EXPECT_FALSE(IsOperationDeclared("ATTR_VALUE_TYPE_MOD_ROOT", "OPERATION_WRITE_REENUMERATE"));
}

// Compares the addresses of the operation objects and not their names. A second registration that
// appended duplicates would lengthen the lists, and one that replaced the operations by new
// objects of the same names would change the addresses. The name comparison in the first test
// would miss the latter.
TEST_F(OperationRegistration, ASecondRegistrationChangesNothing) {
    // Holds bare pointers that do not keep the operations alive. They serve as identities for the
    // comparison below and are not dereferenced.
    std::map<std::string, std::vector<const Core::DeviceOperation*>> before;
    // boundTo hands out a reference to the same list on each call, so the begin() and end() taken
    // in separate calls belong to one container and may be compared. The same holds for the later
    // loops of this shape.
    for (const auto& kind : kBindings)
        for (auto it = boundTo(kind.first).begin(); it != boundTo(kind.first).end(); ++it)
            before[kind.first].push_back((*it).get());
    // Must come after the addresses are recorded and before they are gathered again. The first
    // registration was made by SetUpTestSuite.
    QRMCommon::RegisterOperations();
    // Walks the kinds of kBindings rather than the keys of before, because a kind without
    // operations left no key there. Its lookup through before[] then creates an empty vector,
    // which has to equal the equally empty after: ATTR_VALUE_TYPE_PHY is such a kind.
    for (const auto& kind : kBindings) {
        std::vector<const Core::DeviceOperation*> after;
        for (auto it = boundTo(kind.first).begin(); it != boundTo(kind.first).end(); ++it) after.push_back((*it).get());
        EXPECT_EQ(after, before[kind.first]) << kind.first;
    }
}

// Checks that no operation object is shared, neither between two kinds nor within one.
// OPERATION_READ_DEVICE_DIAGNOSTIC_INFO shows why this matters: ten kinds in kBindings offer it,
// and each has to hold its own instance. One instance shared by two of them would leave the set
// one entry short of the count.
TEST_F(OperationRegistration, EachBindingHasAnOperationObjectOfItsOwn) {
    std::set<const Core::DeviceOperation*> seen;
    // Counts list entries, and is advanced in the loop header next to the iterator so that it
    // covers repeats which the set swallows.
    size_t bindings = 0;
    for (const auto& kind : kBindings)
        for (auto it = boundTo(kind.first).begin(); it != boundTo(kind.first).end(); ++it, ++bindings)
            seen.insert((*it).get());
    // A set keeps one entry per distinct address, so the two numbers agree exactly when no address
    // came up twice.
    EXPECT_EQ(seen.size(), bindings);
    // Without this the test would pass on empty lists, where zero distinct objects equal zero
    // bindings.
    EXPECT_GT(bindings, 0u);
}

}  // namespace
