// Shared steps of the adapters: the cache flags of a request, the reset of
// its outcome before a send, and its completion from the library's answer.
#pragma once

#include "io/infomgr_abi.h"
#include "io/infomgr_cache_entries.h"

#include <algorithm>
#include <cstring>

namespace RequestOutcome {

template <class Request>
uint32_t cacheFlags(const Request& request) {
    uint32_t flags = 0;
    if (request.noCache) flags += InfoMgr::kCacheFlagNoCache;
    if (request.passThrough) flags += InfoMgr::kCacheFlagPassThrough;
    if (request.selectiveCache) flags += InfoMgr::kCacheFlagSelective;
    return flags;
}

// A reused request must not carry the outcome of an earlier send.
template <class Request>
void reset(Request& request) {
    request.lowLevelStatus = 0;
    request.commandStatus = 0;
    request.scsiStatus = 0;
    if (request.sense) std::memset(request.sense, 0, request.senseLength);
}

// Returns the adapter's result: the call succeeded and the SCSI status is good.
// The returned sense length never exceeds the sense buffer offered.
template <class Request>
bool complete(Request& request, IMSTATUS status, uint8_t scsiStatus, uint32_t senseLength, uint16_t commandStatus) {
    if (status != InfoMgr::kStatusSuccess) {
        request.lowLevelStatus = static_cast<int32_t>(status);
        return false;
    }
    request.scsiStatus = scsiStatus;
    request.senseLength = std::min(senseLength, request.senseLength);
    request.commandStatus = commandStatus;
    return scsiStatus == 0;
}

}  // namespace RequestOutcome
