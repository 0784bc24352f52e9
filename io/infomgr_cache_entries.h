// The entries through which the program reaches the management library. The
// cache flags of a control request steer the command cache and never reach
// the library.
#pragma once

#include "io/infomgr_abi.h"

// Flag bits of InfoMgrControlObject2.
namespace InfoMgr {
constexpr uint32_t kCacheFlagPassThrough = 1;
constexpr uint32_t kCacheFlagNoCache = 2;
constexpr uint32_t kCacheFlagSelective = 4;
}  // namespace InfoMgr

IMSTATUS InfoMgrEnumObject2(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMHANDLE* outChild,
                            uintptr_t reserved1, uintptr_t reserved2);
IMSTATUS InfoMgrGetObjectInfo2(IMHANDLE handle, uint32_t infoCode, uint32_t reserved, void* buffer,
                               uint32_t* inOutSize);
IMSTATUS InfoMgrSetObjectInfo2(IMHANDLE handle, uint32_t setCode, uint32_t reserved, void* buffer, uint32_t* inOutSize);
IMSTATUS InfoMgrControlObject2(IMHANDLE handle, uint32_t controlCode, uint32_t direction, uint32_t cacheFlags,
                               void* record, uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2);
