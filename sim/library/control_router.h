// Carries one control or set request to its simulated device, with fault
// injection and the request log, in one write transaction.
#pragma once

#include "io/infomgr_abi.h"
#include "sim/state/request_log_batch.h"
#include "sim/state/sim_database.h"

namespace Sim {

IMSTATUS controlObject(Database& db, RequestLogBatch& log, IMHANDLE handle, uint32_t controlCode, uint32_t direction,
                       void* record, uint32_t* inOutRecordSize);
IMSTATUS setObjectInfo(Database& db, RequestLogBatch& log, IMHANDLE handle, uint32_t setCode, void* buffer,
                       uint32_t* inOutSize);

}  // namespace Sim
