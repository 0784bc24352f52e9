// The object side of the library: class roots, enumerations and information records.
#pragma once

#include "io/infomgr_abi.h"
#include "sim/sim_database.h"

namespace Sim {

IMSTATUS openClassRoot(uint32_t objectClass, IMHANDLE* outHandle);
IMSTATUS enumerateChild(Database& db, IMHANDLE parent, uint32_t code, uint32_t index, IMHANDLE* outChild);
IMSTATUS readObjectInfo(Database& db, IMHANDLE handle, uint32_t code, void* buffer, uint32_t* inOutSize);

}  // namespace Sim
