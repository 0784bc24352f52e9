// Sends the storage system's lock-management command and publishes what its answer means for
// the box's lock state.
#pragma once

#include <cstdint>

#include "core/operationreturn.h"
#include "schema/storagesystem.h"

namespace Operations {

// The lock state published for each answer code; null publishes nothing.
struct LockAnswerStates {
    const char* taken;          // code 1
    const char* heldElsewhere;  // code 4
    const char* alreadyHeld;    // code 8
};

// Sends the command with the detail word straight to the controller, never from the command
// cache. The return is a success unless the command failed; the lock state is then untouched.
Core::OperationReturn sendLockManagement(Schema::StorageSystem& storageSystem, uint32_t detail,
                                         const LockAnswerStates& states);

}  // namespace Operations
