#include "schema/kindframe.h"

namespace Schema {

namespace {

DevicePtr nearestOfType(DevicePtr device, const char* typeValue) {
    const char* typeName = Interface::KELMMod::Device::ATTR_NAME_TYPE;
    for (DevicePtr current = device; current.get() != 0; current = current->pParent()) {
        if (current->getValueFor(typeName) == typeValue) return current;
    }
    return DevicePtr();
}

}  // namespace

DevicePtr anchorAtOrAbove(DevicePtr device) {
    DevicePtr anchor = nearestOfType(device, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    if (anchor.get() == 0)
        anchor = nearestOfType(device, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    return anchor;
}

Common::string anchorKeyOf(const Core::Device& device) {
    DevicePtr anchor = anchorAtOrAbove(device.pParent());
    if (anchor.get() == 0) return Common::string("");
    return anchor->toString();
}

bool sameTypedNumber(const Core::Device& self, const Core::Device& other, const char* typeValue,
                     const char* numberName) {
    if (other.getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) != typeValue) return false;
    if (!self.hasAttribute(numberName) || !other.hasAttribute(numberName)) return false;
    return self.getValueFor(numberName) == other.getValueFor(numberName);
}

}  // namespace Schema
