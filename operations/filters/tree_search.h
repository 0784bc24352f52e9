// Searches of the device tree that the filters and the configuration operations share: devices of
// one kind at or below a device, and attribute texts and numbers read by name.
#pragma once

#include "common/conversion.h"
#include "core/device.h"
#include "core/devicefinder.h"
#include "core/typesearch.h"
#include "core/kelmmod.h"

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

// The first device of the type at or below `from`, or an empty pointer.
inline DevicePtr firstOfType(const DevicePtr& from, const char* type) { return Core::TypeSearch::first(from, type); }

// The nearest device of the type at or above `from` (the device itself first).
inline DevicePtr nearestAbove(const DevicePtr& from, const char* type) {
    for (DevicePtr device = from; device.get() != nullptr; device = device->pParent())
        if (isOfType(*device, type)) return device;
    return DevicePtr();
}

}  // namespace TreeSearch
