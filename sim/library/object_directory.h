// The object side of the library: class roots, enumerations and information records.
#pragma once

#include "io/infomgr_abi.h"
#include "sim/base/object_handles.h"
#include "sim/state/sim_database.h"

#include <optional>

namespace Sim {

IMSTATUS openClassRoot(uint32_t objectClass, IMHANDLE* outHandle);
IMSTATUS enumerateChild(Database& db, IMHANDLE parent, uint32_t code, uint32_t index, IMHANDLE* outChild);
IMSTATUS readObjectInfo(Database& db, IMHANDLE handle, uint32_t code, void* buffer, uint32_t* inOutSize);

// The controller row a controller handle stands for: a host controller, or a storage system's
// controller as one path reaches it.
std::optional<int64_t> controllerOf(Database& db, const ObjectRef& ref);

}  // namespace Sim
