/*
 * Deletes an array in up to three steps: first the logical drives on it, then, if it was the
 * unit's only array, the unit's settings go back to their defaults through
 * WriteDeleteLogicalDrive, and last the array is marked deleted. Each step runs only if the one
 * before it succeeded, and the first failure is the result. The filter asks beforehand whether all
 * of the array's logical drives can be deleted.
 */
#include "operations/writedeletearray.h"

#include "operations/deletable_logical_drives.h"
#include "operations/filters/tree_search.h"
#include "operations/writedeletelogicaldrive.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

std::vector<unsigned short> numbersBelow(Schema::Array& array) {
    std::vector<unsigned short> numbers;
    for (const auto& drive : TreeSearch::devicesOfType(
             array.getDevicePtr(), Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        if (const auto* logicalDrive = dynamic_cast<const Schema::LogicalDrive*>(drive.get()))
            numbers.push_back(logicalDrive->logicalDriveNumber());
    return numbers;
}

}  // namespace

WriteDeleteArray::WriteDeleteArray() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteDeleteArray::~WriteDeleteArray() {}

Core::OperationReturn WriteDeleteArray::visit(Schema::Array& array) {
    const Common::shared_ptr<Core::Device> holder = storageSystemFinder(array.getDevicePtr());
    // Counted before anything is deleted, while this array is still in the tree: 1 means it is the
    // only one, and 2 or more leaves the unit's settings alone.
    const bool lastArray = TreeSearch::countOfType(holder, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY) == 1;
    Core::OperationReturn result = Schema::LogicalDrive::deleteLuns(array, array);
    // The defaults come back only once every logical drive is gone (see the deletion of a
    // controller's last logical drive).
    if (result && lastArray) {
        result = WriteDeleteLogicalDrive::ResetDefaults(holder);
        if (!result) Schema::LogicalDrive::PublishDeleted(result, numbersBelow(array));
    }
    if (result) array.isDeleted(true);
    return result;
}

Common::shared_ptr<Core::Filter> WriteDeleteArray::pFilterImpl() const {
    return Core::makeFilter([](Core::Device& array) { return reasonNotAllDeletable(array.getDevicePtr()); });
}

}  // namespace Operations
