/*
 * Publishes a device's current text and its default text under a capability class, as one instance
 * when they agree and as two when they differ.
 */
#include "operations/text_instances.h"

#include "storage/capability_nodes.h"

namespace Operations {
namespace TextInstances {

void currentAndDefault(Core::Capability& textClass, const Core::Device& device, const char* currentName,
                       const char* defaultName) {
    const Common::string current =
        device.hasAttribute(currentName) ? device.getValueFor(currentName) : Common::string();
    // Without a default attribute `fallback` is `current` itself, so the comparison below holds
    // and a single instance goes out, an empty one if both attributes are missing.
    const Common::string fallback = device.hasAttribute(defaultName) ? device.getValueFor(defaultName) : current;
    if (current == fallback) {
        Core::CapabilityPublisher::Publish(textClass, CapabilityNodes::instance(current, true, true));
        return;
    }
    Core::CapabilityPublisher::Publish(textClass, CapabilityNodes::instance(current, false, true));
    Core::CapabilityPublisher::Publish(textClass, CapabilityNodes::instance(fallback, true, false));
}

}  // namespace TextInstances
}  // namespace Operations
