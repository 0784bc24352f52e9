// The values a text argument offers when it names something the user may rename: the current
// name, and as default the name the device would carry without one.
#pragma once

#include "core/capability.h"
#include "core/device.h"

namespace Operations {
namespace TextInstances {

// Current = the device's `currentName` attribute (empty when it has none); default = its
// `defaultName` attribute when it has one, otherwise the current name. One instance, current and
// default, when the two agree; otherwise the current one first, then the default one.
void currentAndDefault(Core::Capability& textClass, const Core::Device& device, const char* currentName,
                       const char* defaultName);

}  // namespace TextInstances
}  // namespace Operations
