// Every access-control and host-mode command to a storage system is sent with the system's SSP
// access key and, when that is refused, once more with the empty key: a box whose access
// controls were never keyed answers only the second.
#pragma once

#include "commands/accesscontrolkey.h"
#include "common/ctlstring.h"

namespace Operations {

// `attempt(key)` builds and sends the command with that key; the outcome is the last send's.
template <class Attempt>
bool sendKeyed(Attempt attempt) {
    if (attempt(AccessControl::sspAccessKey())) return true;
    return attempt(Common::string());
}

}  // namespace Operations
