/*
 * Answers the questions that configuration operations put to the device tree and prepares the
 * operations they perform. A missing device, controller or operation comes back as an empty
 * pointer or zero, not as an error, so callers have to test the result before they use it.
 */
#include "operations/configuration_support.h"

#include "schema/storagemodnames.h"

namespace Operations {
namespace ConfigurationSupport {

namespace {

namespace PD = Interface::StorageMod::PhysicalDrive;

// A status that is not in this list leaves the drive on offer, so a new status that should rule a
// drive out must be added here.
const char* const kNeverOffered[] = {
    PD::ATTR_VALUE_STATUS_NOT_SUPPORTED,     PD::ATTR_VALUE_STATUS_QUEUED_FOR_ERASE,
    PD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, PD::ATTR_VALUE_STATUS_ERASE_COMPLETED,
    PD::ATTR_VALUE_STATUS_ERASE_FAILED,      PD::ATTR_VALUE_STATUS_ERASE_ABORTED,
};

}  // namespace

DevicePtr deviceWithUniqueId(const DevicePtr& root, const Common::string& id) {
    if (root.get() == nullptr) return DevicePtr();
    Core::DeviceFinder finder(root);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID, Core::AttributeValue(id)));
    return finder.find(Core::DeviceFinder::DOWN);
}

bool offeredForArrays(const Core::Device& drive) {
    for (const char* status : kNeverOffered)
        if (TreeSearch::hasText(drive, PD::ATTR_NAME_STATUS, status)) return false;
    return true;
}

unsigned short maxDrivesPerArray(const DevicePtr& root) {
    namespace AC = Interface::StorageMod::ArrayController;
    const DevicePtr controller = TreeSearch::firstOfType(root, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    // Zero means that no controller was found, not that arrays may hold no drives.
    if (controller.get() == nullptr) return 0;
    return controller->getPrivateValueFor(AC::ATTR_NAME_MAX_DRIVES_PER_ARRAY).value<unsigned short>();
}

OperationPtr offeredOperation(const DevicePtr& device, const char* name) {
    if (device.get() == nullptr || !device->hasOperation(name)) return OperationPtr();
    OperationPtr operation = device->getOperation(name);
    // Arguments left from an earlier use would otherwise go out again with the caller's own.
    if (operation.get() != nullptr) operation->ClearArgumentList();
    return operation;
}

bool reenumerated(const DevicePtr& device) {
    const Core::ReenumeratePredicate everything;
    const Core::OperationReturnList returns = device->Reenumerate(everything);
    // One failed return is enough for false; an empty list counts as success.
    for (Core::OperationReturnList::const_iterator it = returns.begin(); it != returns.end(); ++it)
        if (!*it) return false;
    return true;
}

}  // namespace ConfigurationSupport
}  // namespace Operations
