// Searches of the device tree that the filters and the configuration operations share: devices of
// one kind at or below a device, and attribute texts and numbers read by name.
#pragma once

#include <string>

#include "common/conversion.h"
#include "core/device.h"
#include "core/devicefinder.h"
#include "core/typesearch.h"
#include "core/kelmmod.h"
#include "schema/storagemodnames.h"

namespace TreeSearch {

typedef Common::shared_ptr<Core::Device> DevicePtr;

// Whether a device (or a capability node) carries the attribute with exactly this text; a
// missing one never matches.
inline bool hasText(const Core::AttributeSource& source, const char* name, const char* value) {
    return source.hasAttribute(name) && source.getValueFor(name) == value;
}

inline bool isOfType(const Core::Device& device, const char* type) {
    return hasText(device, Interface::KELMMod::Device::ATTR_NAME_TYPE, type);
}

// The attribute's text read as a number; 0 when it is missing or holds no digits.
template <class Number>
Number numberOf(const Core::Device& device, const char* name) {
    Number value = 0;
    if (device.hasAttribute(name)) Conversion::toNumber(value, device.getValueFor(name));
    return value;
}

// Every device of the type at or below `from`: `from` first, then its subtree in child order.
inline Core::DeviceList devicesOfType(const DevicePtr& from, const char* type) {
    return Core::TypeSearch::all(from, type);
}

inline unsigned int countOfType(const DevicePtr& from, const char* type) { return Core::TypeSearch::count(from, type); }

// The physical drives at or below `from` whose drive type has this text, in the finder's order;
// searched once for a registration pass, where every array asks it of the same controller.
inline Core::DeviceList drivesWithDriveType(const DevicePtr& from, const char* driveType) {
    const std::string question = std::string("physical drives of drive type ") + driveType;
    return Core::TypeSearch::kept<Core::DeviceList>(from.get(), question.c_str(), [&] {
        Core::DeviceList found;
        Core::DeviceList unkept;
        const Core::DeviceList& drives =
            Core::TypeSearch::all(from, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, unkept);
        for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it)
            if (hasText(**it, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE, driveType))
                found.push_back(*it);
        return found;
    });
}

// The first device of the type at or below `from`, or an empty pointer.
inline DevicePtr firstOfType(const DevicePtr& from, const char* type) { return Core::TypeSearch::first(from, type); }

// The nearest device of the type at or above `from` (the device itself first).
inline DevicePtr nearestAbove(const DevicePtr& from, const char* type) {
    for (DevicePtr device = from; device.get() != nullptr; device = device->pParent())
        if (isOfType(*device, type)) return device;
    return DevicePtr();
}

}  // namespace TreeSearch
