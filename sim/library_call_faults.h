// Injected failures of the library's own calls, as a controller's driver can give them: a listing
// of a controller's devices that fails or ends early at an index, and a device's information record
// (its device index) that fails or comes back short or changed.
#pragma once

#include "io/infomgr_abi.h"
#include "sim/sim_database.h"

#include <optional>

namespace Sim {

// The fault kinds of the two calls, the listing's code or the record's code as their opcode.
inline const char* const kListingFault = "enum";
inline const char* const kInfoFault = "info";

// The answer a prepared fault gives this listing request in place of the true one, if any.
std::optional<IMSTATUS> listingFault(Database& db, IMHANDLE parent, uint32_t code, uint32_t index);

// Reads the record, a prepared fault applied to the answer; each call runs in a transaction of its own.
IMSTATUS faultedObjectInfo(Database& db, IMHANDLE handle, uint32_t code, void* buffer, uint32_t* inOutSize);

}  // namespace Sim
