/*
 * Gathers the devices of one type from the tree at or below a device, then judges or changes them.
 * One function reads the logical drives and returns a reason or null; the other alters the array
 * objects in place. They share no state, and neither sends a controller command itself.
 */
#include "operations/deletable_logical_drives.h"

#include "operations/configmodnames.h"
#include "operations/filters/tree_search.h"
#include "schema/array.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace LD = Interface::StorageMod::LogicalDrive;

const char* reasonNotAllDeletable(const Common::shared_ptr<Core::Device>& device) {
    const Core::DeviceList drives = TreeSearch::devicesOfType(device, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    // The first drive without the not-in-use text decides for the whole tree. With no logical
    // drives the loop body never runs and the answer is null, so an empty tree does not refuse.
    for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it)
        if (!TreeSearch::hasText(**it, LD::ATTR_NAME_DRIVE_IN_USE_BY_OS, LD::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE))
            return Interface::ConfigMod::UnavailableOperationReason::
                ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE;
    return nullptr;
}

void markArraysDeleted(const Common::shared_ptr<Core::Device>& device) {
    const Core::DeviceList arrays =
        TreeSearch::devicesOfType(device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
    // The search yields plain devices, so an entry that is not a Schema::Array object is passed
    // over.
    for (Core::DeviceList::const_iterator it = arrays.begin(); it != arrays.end(); ++it)
        if (Schema::Array* array = dynamic_cast<Schema::Array*>((*it).get())) array->isDeleted(true);
}

}  // namespace Operations
