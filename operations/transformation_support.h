// What the array and logical-drive transformations share: the drives their arguments name, the
// state an array must be in before it is transformed, and one pass over the array's model.
#pragma once

#include <functional>
#include <type_traits>

#include "commands/drivemap.h"
#include "core/capability.h"
#include "core/deviceoperation.h"
#include "core/filterreturn.h"
#include "core/namedoperation.h"
#include "core/operationreturn.h"
#include "operations/configuration_support.h"
#include "operations/transformation/virtualarray.h"

namespace Operations {
namespace TransformationSupport {

using ConfigurationSupport::DevicePtr;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;

// Refused without a reason of its own ("ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN").
Core::FilterReturn refusedUnknown();

// A private attribute whose text is exactly `value`.
bool hasPrivateText(const Core::Device& device, const char* name, const char* value);

// The class of RAID levels in the supported-layout tree of the unit's reader (the controller's,
// or the storage system's); an empty pointer when the unit offers none.
CapabilityPtr supportedLevels(const DevicePtr& unit);

// The child of a capability node that carries the attribute with this text, or an empty pointer.
CapabilityPtr childWith(const CapabilityPtr& node, const char* name, const char* value);

// Some logical drive at or below the array has failed.
bool hasFailedLogicalDrive(const DevicePtr& array);

// The array reports its status, and it is OK.
bool arrayStatusOk(const Core::Device& array);

// The reason a capability root carries, refused; available when it carries none.
Core::FilterReturn rootVerdict(const CapabilityPtr& root);

// Sets the bit of every physical drive that a set "ATTR_NAME_UNIQUE_ID" argument names below
// `root`. An id that names no physical drive is an invalid argument; the walk goes on.
void collectNamedDrives(const Core::DeviceOperation& operation, const DevicePtr& root, PhysicalDriveMap& drives,
                        Core::OperationReturn& result);

// The array's model, one transformation applied, written back by `write`; the model leaves the
// cache whatever the controller answered.
template <class Transform>
Core::OperationReturn transformAndSave(const DevicePtr& array, Transform transform,
                                       Core::OperationReturn (VirtualArray::*write)() = &VirtualArray::save);

// A change of the array's drives by the drives the arguments name, in the way the argument
// `wayName` chooses: missing, or naming a drive that is not there, is an argument problem and
// nothing is sent. Otherwise the model is changed by `transform(model, drives, way is groupWay)`,
// which answers false, and the operation fails with nothing sent, when the changed model is not
// what the drives named ask for.
Core::OperationReturn transformNamedDrives(
    const Core::DeviceOperation& operation, const DevicePtr& array, const char* wayName, const char* groupWay,
    const std::function<bool(VirtualArray&, const PhysicalDriveMap&, bool)>& transform);

// The controller of the array's unit lays out several parity groups and the array holds a
// RAID 50 or RAID 60 logical drive: the array may change by whole parity groups.
bool changesByWholeGroups(const DevicePtr& array);

// Refuses a capability root with the reason (a later reason replaces it).
void setUnavailable(Core::Capability& root, const char* reason);

// The bounds of a class of drives to choose: at least, at most and in which steps.
void publishDriveCounts(Core::Capability& drives, unsigned int minimum, unsigned int maximum, unsigned int increment);

// The class of the ways offered becomes the root's only child, the root's reason revoked, when
// it offers one; otherwise the root keeps its reason.
void publishOfferedWays(Core::Capability& root, const CapabilityPtr& ways);

// The checks every transformation of an array or of one of its logical drives makes first:
// sound controllers and caches, transformation memory, the array not transforming already, in
// good order and without a failed logical drive.
Core::FilterReturn transformationPreconditions(const DevicePtr& device, const DevicePtr& array);

// The availability rule the replace, shrink and move operations share: an array with logical
// drives, sound controllers and caches, transformation memory, ACE on its controller, no failed
// logical drive, and whatever the operation's own tree, built last, leaves open.
Core::FilterReturn arrayTransformable(const DevicePtr& array, const std::function<CapabilityPtr()>& capabilities);

// A filter asking that rule of an array, with the operation's own capability tree last.
template <class Operation>
Common::shared_ptr<Core::Filter> arrayTransformationFilter(const Operation* operation) {
    Operation* own = const_cast<Operation*>(operation);
    return Core::makeVerdictFilter([own](const DevicePtr& device) {
        return arrayTransformable(device, [&] { return own->getCapabilityPtr(device); });
    });
}

}  // namespace TransformationSupport
}  // namespace Operations

#include "operations/transformation/virtualarrayfactory.h"

template <class Transform>
Core::OperationReturn Operations::TransformationSupport::transformAndSave(
    const DevicePtr& array, Transform transform, Core::OperationReturn (VirtualArray::*write)()) {
    VirtualArrayFactory factory;
    Common::shared_ptr<VirtualArray> model = factory.getVirtualArray(array);
    bool asked = true;
    if constexpr (std::is_same<decltype(transform(*model)), bool>::value)
        asked = transform(*model);
    else
        transform(*model);
    const Core::OperationReturn result =
        asked ? ((*model).*write)()
              : Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    factory.dispose(model);
    return result;
}
