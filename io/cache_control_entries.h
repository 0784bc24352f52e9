// The two entries through which the cache can be switched, queried and
// emptied. Every byte of their records is 0 to ask (answered in place),
// 2 for on, and any other value for off.
#pragma once

#include "io/infomgr_abi.h"

#include <cstdint>

namespace InfoMgr {
constexpr uint8_t kCacheQuery = 0;
constexpr uint8_t kCacheOff = 1;
constexpr uint8_t kCacheOn = 2;
// Contents byte of _INFOMGR_DEVICE_CACHE_STATE.
constexpr uint8_t kCacheContentsEmpty = 1;
constexpr uint8_t kCacheContentsHeld = 2;
constexpr uint8_t kCacheEmptyHandle = 3;
constexpr uint8_t kCacheEmptySubtree = 4;
}  // namespace InfoMgr

struct _INFOMGR_CACHE_POLICY {
    uint8_t cacheModule;
    uint8_t virtualState;
    uint8_t defaultCache;
    uint8_t inheritance;
};
static_assert(sizeof(_INFOMGR_CACHE_POLICY) == 4, "cache policy size");

struct _INFOMGR_DEVICE_CACHE_STATE {
    IMHANDLE handle;
    uint8_t state;
    uint8_t inherited;
    uint8_t contents;
};

IMSTATUS InfoMgrCachePolicy(_INFOMGR_CACHE_POLICY* policy);
IMSTATUS InfoMgrCacheState(_INFOMGR_DEVICE_CACHE_STATE* record);
