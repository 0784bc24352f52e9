// What the module's start-up declares: which operations may be bound to
// which kinds, each binding making a fresh operation object.
#include "core/operationdeclarations.h"
#include "modules/cachemod/cachemod.h"
#include "schema/arraycontroller.h"
#include "schema/modroot.h"
#include "schema/storagesystem.h"
#include "tests/support/cache_module_devices.h"

namespace {

using namespace CacheModTesting;
namespace ACNames = Interface::CacheMod::ArrayController;

const char* const kController = "ATTR_VALUE_TYPE_ARRAY_CONTROLLER";
const char* const kRoot = "ATTR_VALUE_TYPE_MOD_ROOT";
const char* const kStorageSystem = "ATTR_VALUE_TYPE_STORAGE_SYSTEM";

std::vector<std::string> namesIn(const Core::OperationList& operations) {
    std::vector<std::string> names;
    for (auto it = operations.begin(); it != operations.end(); ++it) names.push_back(text((*it)->name()));
    return names;
}

const Core::OperationList& listOf(const char* kind) {
    if (std::string(kind) == kController)
        return *DeviceOperationRegistry<Schema::ArrayController>::DeviceOperationListPtr();
    if (std::string(kind) == kRoot) return *DeviceOperationRegistry<Schema::ModRoot>::DeviceOperationListPtr();
    return *DeviceOperationRegistry<Schema::StorageSystem>::DeviceOperationListPtr();
}

// Binds every operation of the module to every kind, in one fixed order, once
// the module has declared its pairs; what each kind's list then holds shows
// which pairs were declared.
TEST(CacheModInitialization, DeclaresTheTenPairs) {
    Interface::CacheMod::InitializeModule();
    Interface::CacheMod::InitializeModule();  // a second start-up declares nothing twice
    const char* operations[] = {ACNames::OPERATION_WRITE_TRANSACTION_SETTINGS,
                                ACNames::OPERATION_WRITE_SAVE_VIRTUAL_STATE, ACNames::OPERATION_WRITE_CACHE_SETTINGS,
                                ACNames::OPERATION_WRITE_CACHE_SERIALIZATION};
    for (const char* kind : {kController, kRoot, kStorageSystem})
        for (const char* operation : operations) Core::Device::RegisterOperation(kind, operation);

    const std::vector<std::string> all = {"OPERATION_WRITE_TRANSACTION_SETTINGS", "OPERATION_WRITE_SAVE_VIRTUAL_STATE",
                                          "OPERATION_WRITE_CACHE_SETTINGS", "OPERATION_WRITE_CACHE_SERIALIZATION"};
    EXPECT_EQ(namesIn(listOf(kController)), all);
    EXPECT_EQ(namesIn(listOf(kStorageSystem)), all);
    EXPECT_EQ(namesIn(listOf(kRoot)),
              (std::vector<std::string>{"OPERATION_WRITE_CACHE_SETTINGS", "OPERATION_WRITE_CACHE_SERIALIZATION"}));

    // Each binding made its own object: the kinds share no operation.
    const Core::OperationList& controllers = listOf(kController);
    const Core::OperationList& boxes = listOf(kStorageSystem);
    for (auto c = controllers.begin(); c != controllers.end(); ++c)
        for (auto b = boxes.begin(); b != boxes.end(); ++b) EXPECT_NE((*c).get(), (*b).get());
}

}  // namespace
