// The shell's access to the device model: device types, the storage system of a device, drive
// lookups by the ids the shell prints, and the shift between the shell's one-based numbers and
// the model's zero-based ones. It keeps no state.
#pragma once

#include <string>
#include <vector>

#include "common/ctlsharedptr.h"
#include "core/device.h"

typedef Common::shared_ptr<Core::Device> DevicePtr;

// The text of a device's attribute, empty when the device does not have it.
std::string attributeText(const DevicePtr& device, const char* name);
// True when the device has the attribute and its text is the value.
bool hasAttributeValue(const DevicePtr& device, const char* name, const std::string& value);

// The text cut before its first "*" (the tag a range expansion puts on the ids it generates).
std::string StripSkippableTag(const std::string& text);

class CMFacade {
public:
    // True when the device's type is the value.
    static bool isTargetType(const DevicePtr& device, const std::string& type);
    // The nearest device at or above the device that is a storage system, or the device itself.
    static DevicePtr storagesystem(const DevicePtr& device);
    // True when the first drive (or tape drive) below the device is addressed by box and bay,
    // or carries a port.
    static bool isBoxBay(const DevicePtr& device, bool tape);
    static bool isPortBoxBay(const DevicePtr& device, bool tape);
    // The drive the id components name below a controller, storage system or among an array's
    // data drives; an empty pointer when none does.
    static DevicePtr findDrive(const DevicePtr& device, const std::vector<std::string>& ids, bool unassignedOnly);
    // The number plus or minus one, as text; a text without a number reads as 0.
    static std::string toOneIndex(const std::string& number);
    static std::string toZeroIndex(const std::string& number);
    bool isInvariant() const { return true; }
};
