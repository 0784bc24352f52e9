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
    // The shell's names of a device: "logicaldrive 2", "physicaldrive 1E:2:3", "array A", a
    // controller's or storage system's display name, else its unique id. A width of 6 zero-fills
    // every number to five characters (the form sort keys compare); 0 names as displayed.
    static std::string deviceName(const DevicePtr& device, unsigned width);
    static std::string ldName(const DevicePtr& device, unsigned width);
    static std::string pdName(const DevicePtr& device, unsigned width);
    static std::string arrayName(const DevicePtr& device);
    // The controller of a device (the first controller of a storage system), or the top of the tree.
    static DevicePtr controller(const DevicePtr& device);
    // The array of a device: itself for an array, a logical drive's parent, the first array a
    // data, transient or spare drive belongs to; otherwise the device itself.
    static DevicePtr array(const DevicePtr& device);
    // The text preceded by zeros to width - 1 characters; a text that long or longer, or width 0,
    // leaves it as it is.
    static std::string padDigits(const std::string& text, unsigned width);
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
    // The display text of the device's value of the attribute, else of its storage-system
    // parent's value; empty when neither has it.
    static std::string attrVal(const DevicePtr& device, const std::string& name);
    bool isInvariant() const { return true; }
};
