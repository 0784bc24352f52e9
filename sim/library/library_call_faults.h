// Injected failures of the library's own calls, as a controller's driver can give them: a listing
// of a controller's devices that fails or ends early at an index, and a device's information record
// (its device index) that fails or comes back short or changed.
#pragma once

#include "io/infomgr_abi.h"
#include "sim/state/sim_database.h"

namespace Sim {

// The fault kinds of the two calls, the listing's code or the record's code as their opcode.
inline const char* const kListingFault = "enum";
inline const char* const kInfoFault = "info";

// Lists the child at the index, or gives the answer a prepared fault gives in place of it.
IMSTATUS faultedListing(Database& db, IMHANDLE parent, uint32_t code, uint32_t index, IMHANDLE* outChild);

// Reads the record, a prepared fault applied to the answer.
IMSTATUS faultedObjectInfo(Database& db, IMHANDLE handle, uint32_t code, void* buffer, uint32_t* inOutSize);

}  // namespace Sim
