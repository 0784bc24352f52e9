#include "io/transaction_entries.h"

#include "io/internal/cache_history.h"
#include "io/command_cache.h"
#include "io/control_request_replay.h"
#include "io/infomgr_binding.h"

#include <cstring>

namespace {

constexpr uint32_t kCommitSenseLength = 32;

// Sends one staged write as the controller would have seen it, with the
// direction it was staged with.
IMSTATUS sendStagedWrite(IMHANDLE handle, BMIC_KEY key, const _BMIC_WRITE_CACHE& staged) {
    // The library gets its own copy, never the cache's bytes.
    Common::string data = cacheBytes(staged.data.c_str(), staged.data.size());
    uint8_t sense[kCommitSenseLength];
    std::memset(sense, 0, sizeof sense);

    _INFOMGR_BMIC_REQUEST request;
    std::memset(&request, 0, sizeof request);
    request.bOpcode = GET_BMIC_COMMAND(key);
    request.dwDetail = GET_BMIC_DETAILS(key);
    request.wUnit = GET_BMIC_LUN(key);
    request.pBuffer = data.empty() ? nullptr : data.rawData();
    request.dwBufferLength = data.size();
    request.pSenseBuffer = sense;
    request.dwSenseLength = kCommitSenseLength;
    request.dwExtra = staged.extra;

    uint32_t recordSize = sizeof request;
    noteChangeRequested();
    IMSTATUS status =
        InfoMgrControlObject(handle, InfoMgr::kControlBmic, staged.direction, &request, &recordSize, nullptr, 0);
    if (status != InfoMgr::kStatusSuccess) return status;
    // A write the controller refused is not committed, whatever the library said.
    if (!ControlRequestReplay::isStorable(request.bScsiStatus, request.wCommandStatus))
        return InfoMgr::kStatusCommitRejected;
    return InfoMgr::kStatusSuccess;
}

}  // namespace

IMSTATUS InfoMgrBeginTransaction(IMHANDLE handle) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state) return InfoMgr::kStatusNoCacheState;
    if (!state->cacheEnabled) return InfoMgr::kStatusCacheOff;
    AddCacheToHistory(handle);
    return InfoMgr::kStatusSuccess;
}

IMSTATUS InfoMgrRollbackTransaction(IMHANDLE handle) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state) return InfoMgr::kStatusNoCacheState;
    if (!transactionDepthOf(*state)) return InfoMgr::kStatusCacheOff;
    RemoveCacheFromHistory(handle);
    return InfoMgr::kStatusSuccess;
}

IMSTATUS InfoMgrTransactionCount(IMHANDLE handle, uint32_t* count) {
    if (!count) return InfoMgr::kStatusNullRecord;
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state) return InfoMgr::kStatusNoCacheState;
    *count = transactionDepthOf(*state);
    return InfoMgr::kStatusSuccess;
}

IMSTATUS InfoMgrCommitUnsavedState(IMHANDLE handle) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state) return InfoMgr::kStatusNoCacheState;
    // Walked over a copy: the map is in key order, so unit, detail, opcode.
    BMICWriteCache staged = state->bmicWriteCache;
    IMSTATUS status = InfoMgr::kStatusSuccess;
    for (BMICWriteCache::iterator it = staged.begin(); it != staged.end() && status == InfoMgr::kStatusSuccess; ++it)
        status = sendStagedWrite(handle, it->first, it->second);
    // Unsent writes go too, and every read, so the next reads ask the controller.
    EmptyCacheFor(handle, true);
    return status;
}

IMSTATUS InfoMgrHasUncommittedChanges(IMHANDLE handle, uint16_t* result) {
    if (!result) return InfoMgr::kStatusNullRecord;
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state) return InfoMgr::kStatusNoCacheState;
    if (!g_virtualStateFlag) return InfoMgr::kStatusNotBound;
    const bool staged =
        !state->imWriteCache.empty() || !state->bmicWriteCache.empty() || !state->scsiWriteCache.empty();
    *result = staged ? 1 : 0;
    return InfoMgr::kStatusSuccess;
}
