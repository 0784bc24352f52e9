// The event callbacks registered with this process's library, and raising an event to them.
#pragma once

#include "io/infomgr_abi.h"

namespace Sim {

// Set code 0x6003: the callback is called with the context for every later event of the class
// (a record without a callback is kept and never called).
IMSTATUS registerEventCallback(const _INFOMGR_EVENT_REGISTRATION& record);
// Set code 0x6004: no call for the record's class and context after this returns.
IMSTATUS cancelEventCallback(const _INFOMGR_EVENT_REGISTRATION& record);
// Calls every callback registered for the class, in registration order, before returning.
void raiseEvent(uint32_t eventClass);

}  // namespace Sim
