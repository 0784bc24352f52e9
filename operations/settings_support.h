// What the settings operations share: attribute tests, the device a rule examines, capability
// classes with their bounds, and the start of every return.
#pragma once

#include "commands/reply_checks.h"
#include "commands/sensecontrollercommand.h"
#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/filterreturn.h"
#include "core/kelmmod.h"
#include "core/operationreturn.h"

namespace Operations {
namespace Settings {

using DevicePtr = Common::shared_ptr<Core::Device>;
using CapabilityPtr = Common::shared_ptr<Core::Capability>;

// The device carries the attribute and its text is the value.
inline bool hasText(const Core::Device& device, const char* name, const char* value) {
    return device.hasAttribute(name) && device.getValueFor(name) == value;
}
inline bool hasText(const DevicePtr& device, const char* name, const char* value) {
    return device.get() != nullptr && hasText(*device, name, value);
}

// The device carries the attribute with a text other than "0".
inline bool hasNonZero(const DevicePtr& device, const char* name) {
    return device.get() != nullptr && device->hasAttribute(name) && device->getValueFor(name) != "0";
}

// The device's location is remote.
bool isRemote(const Core::Device& device);

inline Core::OperationReturn success() {
    return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

inline Core::OperationReturn failure() {
    return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
}

// The first array controller at or below the device, the device itself first.
DevicePtr firstControllerBelow(const DevicePtr& device);
// The first array controller of the device's storage unit (its storage system, or the local
// controller at or above it).
DevicePtr unitController(const DevicePtr& device);
// Every device of the kind below the device, depth first in child order.
void devicesOfType(const DevicePtr& device, const char* type, Core::DeviceList& found);

// A class of one value from a closed set of texts.
CapabilityPtr closedTextClass(const char* argumentName);
// A class of one value of the instance type, any value within the bounds the class carries.
CapabilityPtr openClass(const char* argumentName, const char* instanceType, const char* maximum, const char* minimum);
CapabilityPtr instance(const Common::string& value, bool isDefault, bool isCurrent);
// Adds the child to the node, as the capability publishing rule has it.
void add(const CapabilityPtr& node, const CapabilityPtr& child);

// Available for a device that is not remote and whose storage unit is in good order and holds
// a configuration; otherwise the first of those rules that refuses it.
Core::FilterReturn localConfiguredController(DevicePtr device);

// Unavailable, not applicable, for a remote device.
Core::FilterReturn notRemote(const DevicePtr& device);

// The read of a settings block that is about to be written back: from the controller itself, never
// from the command cache, so that a change another writer made since discovery is kept.
template <class Trait>
class FreshSense : public SenseControllerCommand<Trait> {
public:
    FreshSense() : SenseControllerCommand<Trait>(0, 0) { this->PassThrough(true); }

protected:
    // A reply that fails the checks of a block written back is a failed read.
    bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) override {
        if (!SenseControllerCommand<Trait>::sendCommand(device, request)) return false;
        using Structure = typename Trait::Structure;
        if (ReplyChecks::holdsForWriteBack(ControllerStructures::LayoutOf<Structure>::layout, request.buffer,
                                           request.bufferLength))
            return true;
        device.forgetAnswer(request);
        request.lowLevelStatus = ReplyChecks::UNSOUND_REPLY;
        return false;
    }
};

// The answer of a filter asked about the device.
template <class SharedFilter>
Core::FilterReturn verdictOf(const DevicePtr& device) {
    return SharedFilter().apply(device);
}

}  // namespace Settings
}  // namespace Operations
