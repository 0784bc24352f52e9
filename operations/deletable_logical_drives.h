// The rule that deleting arrays and whole configurations shares: no logical drive below the
// device may be one the host could still be using.
#pragma once

#include "core/device.h"

namespace Operations {

// Null when every logical drive at or below the device is reported unused by the host; otherwise
// the reason that not all of them can be deleted.
const char* reasonNotAllDeletable(const Common::shared_ptr<Core::Device>& device);

// Marks every array at or below the device deleted, so that the next discovery drops it.
void markArraysDeleted(const Common::shared_ptr<Core::Device>& device);

}  // namespace Operations
