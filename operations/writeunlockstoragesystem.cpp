/*
 * Releases the configuration lock through the shared lock management command and offers this only
 * while the lock state read from the device names this host as holder.
 */
#include "operations/writeunlockstoragesystem.h"

#include "operations/lock_management_command.h"

namespace Operations {

namespace {

namespace CSS = Interface::ConfigMod::StorageSystem;

constexpr uint32_t kReleaseLock = 0x80000000;

}  // namespace

WriteUnlockStorageSystem::WriteUnlockStorageSystem() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteUnlockStorageSystem::~WriteUnlockStorageSystem() {}

Core::OperationReturn WriteUnlockStorageSystem::visit(Schema::StorageSystem& storageSystem) {
    // An answer of 8 says nothing about the lock after the release: the state stays as it was.
    return sendLockManagement(
        storageSystem, kReleaseLock,
        {CSS::ATTR_VALUE_LOCK_STATE_LOCKED_BY_NONE, CSS::ATTR_VALUE_LOCK_STATE_LOCKED_BY_OTHER, nullptr});
}

// A null return means the operation is available. A device without a lock state is refused just
// like one locked by another host.
Common::shared_ptr<Core::Filter> WriteUnlockStorageSystem::pFilterImpl() const {
    return Core::makeFilter([](Core::Device& device) -> const char* {
        if (device.hasAttribute(CSS::ATTR_NAME_LOCK_STATE) &&
            device.getValueFor(CSS::ATTR_NAME_LOCK_STATE) == CSS::ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS)
            return nullptr;
        return Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LOCKED_BY_THIS;
    });
}

}  // namespace Operations
