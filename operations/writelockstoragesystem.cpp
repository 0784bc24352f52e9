/*
 * Sends the lock-management command with the take-lock code to a storage system, and hands the
 * sender the lock states to report for the possible answers.
 */
#include "operations/writelockstoragesystem.h"

#include "operations/lock_management_command.h"

namespace Operations {

namespace {

namespace CSS = Interface::ConfigMod::StorageSystem;

constexpr uint32_t kTakeLock = 0x80002400;

}  // namespace

WriteLockStorageSystem::WriteLockStorageSystem() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteLockStorageSystem::~WriteLockStorageSystem() {}

Core::OperationReturn WriteLockStorageSystem::visit(Schema::StorageSystem& storageSystem) {
    // A box already held by this host answers 8: still ours.
    return sendLockManagement(storageSystem, kTakeLock,
                              {CSS::ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS, CSS::ATTR_VALUE_LOCK_STATE_LOCKED_BY_OTHER,
                               CSS::ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS});
}

Common::shared_ptr<Core::Filter> WriteLockStorageSystem::pFilterImpl() const {
    // Gives no refusal reason, whatever the device, so a lock held elsewhere shows up in visit's
    // result and not here.
    return Core::makeFilter([](Core::Device&) -> const char* { return nullptr; });
}

}  // namespace Operations
