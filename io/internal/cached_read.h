// The read path the BMIC and SCSI request caches share: answer from the cache when it holds the
// request's answer, else send, and keep what the controller answered when it may be kept.
#pragma once

#include <algorithm>
#include <cstdint>

#include "io/internal/command_cache_state.h"
#include "io/control_request_replay.h"
#include "io/infomgr_cache_entries.h"

// A read entry holding the controller's answer to a request: its data, the sense it returned
// (at most the room the caller offered) and both statuses.
template <class Entry, class Request>
Entry answeredEntry(const Request& request, uint32_t senseRoom) {
    Entry entry;
    entry.data = cacheBytes(request.pBuffer, request.dwBufferLength);
    entry.sense = cacheBytes(request.pSenseBuffer, std::min(request.dwSenseLength, senseRoom));
    entry.senseWhole = request.dwSenseLength < senseRoom;
    entry.scsiStatus = request.bScsiStatus;
    entry.commandStatus = request.wCommandStatus;
    return entry;
}

// matches(entry) says whether a cached entry answers this request beyond its key; send() sends
// the request; store(senseRoom) keeps the answer, given the sense room the caller offered.
template <class Cache, class Key, class Request, class Matches, class Send, class Store>
IMSTATUS cachedRead(Cache& cache, const Key& key, uint32_t cacheFlags, Request& request, Matches matches, Send send,
                    Store store) {
    if (!(cacheFlags & InfoMgr::kCacheFlagPassThrough)) {
        auto found = cache.find(key);
        if (found != cache.end() && matches(found->second) &&
            ControlRequestReplay::answers(found->second.data, found->second.sense, found->second.senseWhole,
                                          request.dwBufferLength, request.dwSenseLength)) {
            ControlRequestReplay::replay(found->second, request);
            return InfoMgr::kStatusSuccess;
        }
    }

    const uint32_t senseRoom = request.dwSenseLength;
    IMSTATUS status = send();
    if (status != InfoMgr::kStatusSuccess) return status;
    if ((cacheFlags & InfoMgr::kCacheFlagNoCache) ||
        !ControlRequestReplay::isStorable(request.bScsiStatus, request.wCommandStatus))
        return InfoMgr::kStatusSuccess;
    store(senseRoom);
    return InfoMgr::kStatusSuccess;
}
