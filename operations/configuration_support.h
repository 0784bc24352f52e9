// What the configuration operations share: the arguments they read and set, the drive an
// argument names, and which drives may be offered for an array.
#pragma once

#include "core/deviceoperation.h"
#include "operations/filters/tree_search.h"

namespace Operations {
namespace ConfigurationSupport {

typedef Common::shared_ptr<Core::Device> DevicePtr;
typedef Common::shared_ptr<Core::DeviceOperation> OperationPtr;

// Calls `take(value)` for every set argument of the name, in list order.
template <class Take>
void forEachSetArgument(const Core::DeviceOperation& operation, const char* name, Take take) {
    for (Core::DeviceOperation::const_iterator it = operation.beginArgument(); it != operation.endArgument(); ++it)
        if ((*it).first == Core::DeviceOperation::ACTION_SET && (*it).second.first == name)
            take(Common::string((*it).second.second));
}

inline void setArgument(Core::DeviceOperation& operation, const char* name, const Common::string& value) {
    operation.SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                          Core::Attribute(name, Core::AttributeValue(value))));
}

// The first device at or below `root` whose unique id is `id`, or an empty pointer.
DevicePtr deviceWithUniqueId(const DevicePtr& root, const Common::string& id);

// A drive being erased, erased, or not supported by the controller is never offered for an
// array, as a data drive or as a spare.
bool offeredForArrays(const Core::Device& drive);

// The most drives an array may hold, as the first controller at or below `root` reports it.
unsigned short maxDrivesPerArray(const DevicePtr& root);

// The operation the device offers under the name, its argument list emptied; an empty pointer
// when the device does not offer it.
OperationPtr offeredOperation(const DevicePtr& device, const char* name);

// Re-enumerates the device; false when any step of it failed.
bool reenumerated(const DevicePtr& device);

}  // namespace ConfigurationSupport
}  // namespace Operations
