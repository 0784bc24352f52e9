// SCSI control requests through the command cache: reads answered from or
// stored into the handle's SCSI read cache, writes emptying the caches they
// may make stale before they are sent.
#pragma once

#include "io/infomgr_abi.h"

IMSTATUS ProcessSCSIRequest(IMHANDLE handle, uint32_t direction, uint32_t cacheFlags, void* record,
                            uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2);
