#include "schema/kindframe.h"

#include <string>

namespace Schema {

// One walk up: a storage system anywhere above wins over a nearer controller.
DevicePtr anchorAtOrAbove(DevicePtr device) {
    const char* typeName = Interface::KELMMod::Device::ATTR_NAME_TYPE;
    DevicePtr controller;
    for (DevicePtr current = device; current.get() != 0; current = current->pParent()) {
        const Common::string type = current->getValueFor(typeName);
        if (type == Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM) return current;
        if (controller.get() == 0 && type == Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
            controller = current;
    }
    return controller;
}

Common::string joinedKey(std::initializer_list<KeyPiece> pieces) {
    std::string text;
    for (const KeyPiece& piece : pieces) text.append(piece.text(), piece.size());
    return Common::string(text.data(), static_cast<unsigned int>(text.size()));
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
