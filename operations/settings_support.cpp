/*
 * Supplies the building blocks that settings operations are put together from. One group finds
 * controllers around a device and decides whether a setting may be offered there; the other builds
 * capability nodes that describe the choices. A class node comes from closedTextClass or
 * openClass, its values from instance, and add hangs one node below another.
 */
#include "operations/settings_support.h"

#include "core/namedoperation.h"
#include "core/typesearch.h"
#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "schema/storagemodnames.h"
#include "storage/finders/controller_finders.h"

namespace Operations {
namespace Settings {

namespace AC = Interface::StorageMod::ArrayController;
namespace CAP = Interface::KELMMod::Capability;

bool isRemote(const Core::Device& device) {
    return hasText(device, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
}

DevicePtr firstControllerBelow(const DevicePtr& device) {
    return Core::TypeSearch::first(device, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
}

// Climbs to the storage unit before searching down, so a device below a controller still finds the
// unit's first one.
DevicePtr unitController(const DevicePtr& device) { return firstControllerBelow(storageSystemFinder(device)); }

void devicesOfType(const DevicePtr& device, const char* type, Core::DeviceList& found) {
    const Core::DeviceList below = Core::TypeSearch::all(device, type);
    // Appends rather than replaces, so a caller can gather several types in one list; entries
    // already in it stay first.
    found.insert(found.end(), below.begin(), below.end());
}

// Dereferences the device, which therefore must not be empty.
Core::FilterReturn notRemote(const DevicePtr& device) {
    return isRemote(*device)
               ? Core::FilterReturn(
                     Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE)
               : Core::FilterReturn();
}

Core::FilterReturn localConfiguredController(DevicePtr device) {
    // Being remote is asked first, so a remote controller reports not applicable rather than a
    // fault in its status.
    return Core::firstRefusal([&] { return notRemote(device); },
                              [&] { return verdictOf<FilterControllerStatus>(device); },
                              [&] { return verdictOf<FilterConfiguredController>(device); });
}

CapabilityPtr closedTextClass(const char* argumentName) {
    return CapabilityPtr(new Core::CapabilityClass(argumentName, CAP::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                   CAP::ATTR_VALUE_CARDINALITY_SINGLE, CAP::ATTR_VALUE_ACTION_ABSOLUTE,
                                                   CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
}

// The maximum comes before the minimum: both are plain text, so a swapped call would still
// compile.
CapabilityPtr openClass(const char* argumentName, const char* instanceType, const char* maximum, const char* minimum) {
    CapabilityPtr node(new Core::CapabilityClass(argumentName, instanceType, CAP::ATTR_VALUE_CARDINALITY_SINGLE,
                                                 CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_OPEN));
    node->Receive(Core::Attribute(CAP::ATTR_NAME_MAXIMUM_VALUE, maximum));
    node->Receive(Core::Attribute(CAP::ATTR_NAME_MINIMUM_VALUE, minimum));
    return node;
}

CapabilityPtr instance(const Common::string& value, bool isDefault, bool isCurrent) {
    return CapabilityPtr(new Core::CapabilityInstance(Core::AttributeValue(value), isDefault, isCurrent));
}

void add(const CapabilityPtr& node, const CapabilityPtr& child) { Core::CapabilityPublisher::Publish(*node, child); }

}  // namespace Settings
}  // namespace Operations
