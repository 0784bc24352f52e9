/*
 * Answers whether a discover operation may run on a device during a re-enumeration, judging by the
 * type of the starting device first and the type of the asked device second.
 */
#include "storage/defaultreenumeratepredicate.h"

#include "core/kelmmod.h"
#include "schema/storagemodnames.h"

namespace Interface {
namespace StorageMod {

DefaultReenumeratePredicate::DefaultReenumeratePredicate(Common::shared_ptr<Core::Device> start) : m_start(start) {}

DefaultReenumeratePredicate::~DefaultReenumeratePredicate() {}

bool DefaultReenumeratePredicate::canPerformDiscoverFor(Common::shared_ptr<Core::Device> device,
                                                        const Common::string& operation) const {
    const char* const typeName = Interface::KELMMod::Device::ATTR_NAME_TYPE;
    if (device.get() == 0 || m_start.get() == 0) return false;
    // Any other start allows everything here, before the asked device's type is even read.
    if (m_start->getValueFor(typeName) != Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT) return true;
    const Common::string type = device->getValueFor(typeName);
    if (type == ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) return false;
    if (type == StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
        return operation == StorageSystem::OPERATION_DISCOVER_ARRAY_CONTROLLERS;
    // Remaining types, the mod root itself among them, are not held back.
    return true;
}

}  // namespace StorageMod
}  // namespace Interface
