// BMIC control requests through the command cache: reads answered from or
// stored into the handle's BMIC read cache, writes emptying the caches they
// may make stale before they are sent.
#pragma once

#include "io/internal/command_cache_keys.h"
#include "io/infomgr_abi.h"

IMSTATUS ProcessBMICRequest(IMHANDLE handle, uint32_t direction, uint32_t cacheFlags, void* record,
                            uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2);

// Refreshes only the progress fields of a cached status read from a fresh one,
// in place; the opcode in the key says which fields.
void ProcessBMICReadSelectiveCacheRequest(BMIC_KEY key, uint8_t* cached, uint32_t cachedLength, const uint8_t* fresh,
                                          uint32_t freshLength);
