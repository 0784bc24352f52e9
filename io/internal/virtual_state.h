// The virtual state: with it on, a BMIC write to a handle whose cache is on
// is not sent but staged in the handle's BMIC write cache, and its effect is
// applied to the reads cached for that handle, so later reads already show
// the configuration the commit will make. A short list of commands still
// reaches the controller while nothing is staged; every other write is
// refused rather than lost.
#pragma once

#include "io/internal/command_cache_state.h"
#include "io/infomgr_abi.h"

// Answers a write or no-data BMIC request (direction 2 or 3) under the
// virtual state: 0 when staged, the library's result for a command sent
// through, 0x80000004 when refused.
IMSTATUS SimulateBMICWrite(IMHANDLE handle, _CACHE_STATE& state, uint32_t direction, _INFOMGR_BMIC_REQUEST& request,
                           uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2);
