// The presentation module: read operations that give a device a text meant for people.
#pragma once

#include "modules/presentationmod/presentationmodnames.h"

namespace Interface {
namespace PresentationMod {

// Declares the array label, the controller, adapter and storage-system display names and the
// physical drive's marketed capacity for their kinds. Runs after the configuration module.
void InitializeModule();

}  // namespace PresentationMod
}  // namespace Interface
