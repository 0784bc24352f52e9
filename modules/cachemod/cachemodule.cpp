/*
 * Ties four cache operations to the device kinds they are declared for. Each operation class has
 * one static creator, and each table row pairs a creator's address with a kind name and a schema
 * class. InitializeModule hands the whole table to DeclareOperations, so this code declares
 * nothing until it is called.
 */
#include "core/operationdeclarations.h"
#include "modules/cachemod/cachemod.h"
#include "modules/cachemod/writecacheserialization.h"
#include "modules/cachemod/writecachesettings.h"
#include "modules/cachemod/writesavevirtualstate.h"
#include "modules/cachemod/writetransactionoptions.h"
#include "schema/arraycontroller.h"
#include "schema/modroot.h"
#include "schema/storagesystem.h"

namespace Interface {
namespace CacheMod {

namespace {

// One creator per operation class, kept for the whole run.
DeviceOperationCreator<Operations::WriteCacheSerialization> s_serializationCreator;
// Shared by three rows, mod root included; visit tells the kinds apart at run time.
DeviceOperationCreator<Operations::WriteCacheSettings> s_settingsCreator;
// No mod root row: this operation's filter passes false for modRootAllowed, as the transaction one
// does.
DeviceOperationCreator<Operations::WriteSaveVirtualState> s_saveVirtualStateCreator;
DeviceOperationCreator<Operations::WriteTransactionOptions> s_transactionCreator;

constexpr const char* kController = Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
constexpr const char* kRoot = Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
constexpr const char* kStorageSystem = Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;

// Constexpr works here because the creators have static storage, which makes their addresses
// constant expressions. Kind name and schema class are given separately in a row, so change them
// together.
constexpr OperationDeclaration kDeclarations[] = {
    declarationFor<Schema::ArrayController>(kController, &s_serializationCreator),
    declarationFor<Schema::ArrayController>(kController, &s_settingsCreator),
    declarationFor<Schema::ArrayController>(kController, &s_saveVirtualStateCreator),
    declarationFor<Schema::ArrayController>(kController, &s_transactionCreator),
    declarationFor<Schema::ModRoot>(kRoot, &s_serializationCreator),
    declarationFor<Schema::ModRoot>(kRoot, &s_settingsCreator),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_serializationCreator),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_settingsCreator),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_saveVirtualStateCreator),
    declarationFor<Schema::StorageSystem>(kStorageSystem, &s_transactionCreator),
};

}  // namespace

void InitializeModule() { DeclareOperations(kDeclarations); }

}  // namespace CacheMod
}  // namespace Interface
