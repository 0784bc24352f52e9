/*
 * Supplies the helpers that device kinds share for identity: finding the anchor above a device,
 * building keys and comparing by type and number. A key starts from the anchor's own key, so it
 * depends on where the device sits in the tree when it is asked for.
 */
#include "schema/kindframe.h"

#include <string>

namespace Schema {

// One walk up: a storage system anywhere above wins over a nearer controller. Each type is read
// where it is held.
DevicePtr anchorAtOrAbove(DevicePtr device) {
    using Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
    using Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
    // The walk uses raw pointers and makes an owning pointer only for the result; for the starting
    // device the one passed in is reused.
    const auto held = [&device](const Core::Device* found) {
        return found == device.get() ? device : found->getDevicePtr();
    };
    const Core::Device* controller = nullptr;
    for (const Core::Device* current = device.get(); current != nullptr; current = current->parentInTree()) {
        const Core::AttributeValue* type = current->valueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE);
        if (type == nullptr) continue;
        if (type->hasText(ATTR_VALUE_TYPE_STORAGE_SYSTEM, sizeof(ATTR_VALUE_TYPE_STORAGE_SYSTEM) - 1))
            return held(current);
        // Only the first controller met is remembered, and the walk goes on because a storage
        // system may still lie above it.
        if (controller == nullptr &&
            type->hasText(ATTR_VALUE_TYPE_ARRAY_CONTROLLER, sizeof(ATTR_VALUE_TYPE_ARRAY_CONTROLLER) - 1))
            controller = current;
    }
    return controller != nullptr ? held(controller) : DevicePtr();
}

Common::string joinedKey(std::initializer_list<KeyPiece> pieces) {
    std::string text;
    // Sizes are passed along, so no piece is measured again.
    for (const KeyPiece& piece : pieces) text.append(piece.text(), piece.size());
    return Common::string(text.data(), static_cast<unsigned int>(text.size()));
}

Common::string anchorKeyOf(const Core::Device& device) {
    // Starts at the parent, so a device is never its own anchor; without a parent the walk finds
    // nothing.
    DevicePtr anchor = anchorAtOrAbove(device.pParent());
    if (anchor.get() == 0) return Common::string("");
    return anchor->toString();
}

bool sameTypedNumber(const Core::Device& self, const Core::Device& other, const char* typeValue,
                     const char* numberName) {
    // Only the other device's type is checked; the caller passes the type value of its own kind.
    if (other.getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) != typeValue) return false;
    // Two devices that both lack the number are not equal, since two missing values would prove
    // nothing.
    if (!self.hasAttribute(numberName) || !other.hasAttribute(numberName)) return false;
    return self.getValueFor(numberName) == other.getValueFor(numberName);
}

}  // namespace Schema
