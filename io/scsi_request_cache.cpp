/*
 * Routes each SCSI request for a handle either through the read cache or straight to the library.
 * Plain reads are looked up by their CDB. Requests with a special transfer type bypass the cache,
 * and whatever else remains empties it before being sent. With no cache state, or with caching
 * off, everything is sent unchanged.
 */
#include "io/internal/scsi_request_cache.h"

#include "io/internal/cached_read.h"
#include "io/command_cache.h"
#include "io/control_request_replay.h"
#include "io/infomgr_binding.h"
#include "io/infomgr_cache_entries.h"

namespace {

// Transfer types the library treats apart; they leave every cache alone.
constexpr uint32_t kDirectionTransferTypeBits = 0x10 | 0x40;

IMSTATUS send(IMHANDLE handle, uint32_t direction, void* record, uint32_t* inOutRecordSize, void* reserved1,
              uint32_t reserved2) {
    return InfoMgrControlObject(handle, InfoMgr::kControlScsi, direction, record, inOutRecordSize, reserved1,
                                reserved2);
}

IMSTATUS processRead(_CACHE_STATE& state, IMHANDLE handle, uint32_t cacheFlags, _INFOMGR_SCSI_REQUEST& request,
                     uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2) {
    _SCSI_KEY key;
    // The key is built from the CDB bytes and their length. If that fails, the request is refused
    // here without reaching the library.
    if (!MAKE_SCSI_KEY(key, request.pCdb, request.bCdbLength))
        return InfoMgr::kStatusNullRecord;  // a CDB longer than any this system sends
    // The first callback accepts any entry, so nothing beyond the key is checked here; the second
    // performs the real send, and the third stores its answer under the same key.
    return cachedRead(
        state.scsiReadCache, key, cacheFlags, request, [](const _SCSI_READ_CACHE&) { return true; },
        [&] { return send(handle, InfoMgr::kDirectionFromDevice, &request, inOutRecordSize, reserved1, reserved2); },
        [&](uint32_t senseRoom) { state.scsiReadCache[key] = answeredEntry<_SCSI_READ_CACHE>(request, senseRoom); });
}

}  // namespace

IMSTATUS ProcessSCSIRequest(IMHANDLE handle, uint32_t direction, uint32_t cacheFlags, void* record,
                            uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2) {
    _CACHE_STATE* state = cacheStateOf(handle);
    // The record is tested before its CDB pointer is read. Without a CDB no key can be made, so
    // the library gets to judge such a request itself.
    if (!state || !state->cacheEnabled || !record || !static_cast<_INFOMGR_SCSI_REQUEST*>(record)->pCdb)
        return send(handle, direction, record, inOutRecordSize, reserved1, reserved2);
    _INFOMGR_SCSI_REQUEST& request = *static_cast<_INFOMGR_SCSI_REQUEST*>(record);

    // An exact match, not a bit test: a direction with further bits set is not treated as a
    // cacheable read.
    if (direction == InfoMgr::kDirectionFromDevice)
        return processRead(*state, handle, cacheFlags, request, inOutRecordSize, reserved1, reserved2);
    if (direction & kDirectionTransferTypeBits)
        return send(handle, direction, record, inOutRecordSize, reserved1, reserved2);
    // Emptied before the send, so even a failed write leaves no stale entry.
    invalidateBeforeWrite(handle);
    return send(handle, direction, record, inOutRecordSize, reserved1, reserved2);
}
