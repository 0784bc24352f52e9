// The storage-system locks around a command, and the rescan of the whole tree.
#include "cli/base/clierror.h"
#include "cli/base/cliformatter.h"
#include "cli/targets/targetfilter.h"
#include "cli/targets/writinglinereenumeratepredicate.h"
#include "modules/cqrmmodroot.h"
#include "storage/defaultreenumeratepredicate.h"
#include "text/guitranslator.h"
#include "core/deviceoperation.h"
#include "text/keys.h"

namespace {

std::string displayName(const DevicePtr& device) {
    const Common::string name = Common::GUITranslator::ctrlName(device);
    return std::string(name.c_str(), name.size());
}

// Compares the device objects themselves, not their attributes, so two objects that describe the
// same storage system count as different.
bool contains(const std::vector<DevicePtr>& devices, const DevicePtr& device) {
    for (const DevicePtr& listed : devices) {
        if (listed.get() == device.get()) return true;
    }
    return false;
}

}  // namespace

// A successful operation is not enough: if the storage system reports a lock state, it must name
// this instance as the holder. Without that attribute the result of the operation alone decides.
bool TargetFilter::lockStorageSystem(const DevicePtr& storageSystem) {
    const Core::OperationReturn result =
        storageSystem->perform(storageSystem->getOperation(OPERATION_WRITE_LOCK_STORAGE_SYSTEM));
    if (!result) return false;
    return !storageSystem->hasAttribute(ATTR_NAME_LOCK_STATE) ||
           attributeText(storageSystem, ATTR_NAME_LOCK_STATE) == ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS;
}

// Answers whether another holder keeps the controller's storage system locked, by trying to take
// the lock. A false answer can therefore leave the lock held, which is why the storage system is
// remembered for UnlockSelectedControllers.
bool TargetFilter::isLocked(DevicePtr controller) {
    if (!m_lockControllers) return false;
    const DevicePtr storageSystem = CMFacade::storagesystem(controller);
    if (!storageSystem->hasOperation(OPERATION_WRITE_LOCK_STORAGE_SYSTEM)) return false;
    if (lockStorageSystem(storageSystem)) {
        // Held by this instance now, whether or not the controller ends up selected.
        if (!contains(m_probedStorageSystems, storageSystem)) m_probedStorageSystems.push_back(storageSystem);
        return false;
    }
    // The lock state is read afresh because the failed attempt may still have taken the lock. If
    // it did, the lock is given back, since the controller is reported as locked either way and
    // the storage system is not recorded for a later release.
    m_model.reread(storageSystem, Interface::StorageMod::DefaultReenumeratePredicate(root()));
    if (storageSystem->hasOperation(OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM) &&
        hasAttributeValue(storageSystem, ATTR_NAME_LOCK_STATE, ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS))
        storageSystem->perform(storageSystem->getOperation(OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM));
    return true;
}

// Goes through m_controllers because m_targets may by now hold drives or arrays. Nothing is locked
// when the selection came out empty.
void TargetFilter::LockSelectedControllers() {
    if (m_targets.empty() || !m_targets.front().get() || !m_lockControllers) return;
    for (const DevicePtr& controller : m_controllers) {
        const DevicePtr storageSystem = CMFacade::storagesystem(controller);
        if (!storageSystem->hasOperation(OPERATION_WRITE_LOCK_STORAGE_SYSTEM)) continue;
        // A refusal is logged and the loop goes on, so some storage systems can be locked when the
        // command fails; they are in the list that UnlockSelectedControllers releases.
        if (lockStorageSystem(storageSystem))
            m_lockedStorageSystems.push_back(storageSystem);
        else
            CError::log(displayName(storageSystem) + " is locked by another instance of KDX.", "", 1);
    }
}

void TargetFilter::release(const DevicePtr& entry, bool commandCompleted) {
    if (!entry->isValid()) return;
    const DevicePtr storageSystem = CMFacade::storagesystem(entry);
    // The reread must come before the unlock operation is looked up, so that the lookup sees the
    // operations the storage system offers now.
    m_model.reread(storageSystem, Interface::StorageMod::DefaultReenumeratePredicate(root()));
    if (!storageSystem->hasOperation(OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM)) return;
    const Core::OperationReturn result =
        storageSystem->perform(storageSystem->getOperation(OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM));
    // A release that fails must not read as the failure of a command that completed. One that may
    // not have reached the controller leaves it holding the lock for this host: the next command
    // here that may write takes it as its own and releases it; a show takes no lock.
    const std::string completed = commandCompleted ? "The command itself completed. " : "";
    const std::string mayBeHeld =
        "The lock may still be held by this host; a show does not release it, the next command that writes to "
        "this storage system does.";
    if (!result) {
        CError::log("An internal error occurred while unlocking " + displayName(storageSystem),
                    CFormatter().format(completed + mayBeHeld, "       ", 79) + "\n", 1);
        refresh(storageSystem);
        return;
    }
    if (!storageSystem->hasAttribute(ATTR_NAME_LOCK_STATE)) return;
    const std::string state = attributeText(storageSystem, ATTR_NAME_LOCK_STATE);
    if (state == ATTR_VALUE_LOCK_STATE_LOCKED_BY_NONE) return;
    // The text is empty when the command failed and the state names another holder; the message
    // then carries no further detail.
    const std::string left = completed + (state == ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS ? mayBeHeld : "");
    CError::log(displayName(storageSystem) + " could not be unlocked.",
                left.empty() ? left : CFormatter().format(left, "       ", 79) + "\n", 1);
}

void TargetFilter::UnlockSelectedControllers() {
    if (!m_lockControllers) return;
    std::vector<DevicePtr> entries = m_lockedStorageSystems;
    for (const DevicePtr& probed : m_probedStorageSystems) {
        if (!contains(entries, probed)) entries.push_back(probed);
    }
    // Both lists are emptied before the releases, so a second call finds nothing left to unlock.
    m_lockedStorageSystems.clear();
    m_probedStorageSystems.clear();
    // Taken once, before the first release: a release that fails logs an error, and asking
    // afterwards would make a completed command look failed for the next storage system.
    const bool commandCompleted = CError::isOK();
    for (const DevicePtr& entry : entries) release(entry, commandCompleted);
}

void TargetFilter::Rescan(bool afterChange) {
    const DevicePtr existing = CQRMModRoot::pExistingRoot();
    if (!existing.get()) return;
    const auto phases = Interface::StorageMod::DefaultReenumeratePredicate(existing);
    const WritingLineReenumeratePredicate writing(phases);
    // The cast gives both branches the same base type, so the reference binds to the chosen object
    // itself and its overrides stay in effect.
    const Core::Device::ReenumeratePredicate& predicate =
        m_lockControllers ? static_cast<const Core::Device::ReenumeratePredicate&>(writing) : phases;
    if (!afterChange) {
        existing->Reenumerate(predicate);
        return;
    }
    CQRMModRoot::Rescan(predicate);
}
