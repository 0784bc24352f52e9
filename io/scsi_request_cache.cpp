#include "io/scsi_request_cache.h"

#include "io/command_cache.h"
#include "io/control_request_replay.h"
#include "io/infomgr_binding.h"
#include "io/infomgr_cache_entries.h"

#include <algorithm>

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
    if (!MAKE_SCSI_KEY(key, request.pCdb, request.bCdbLength))
        return InfoMgr::kStatusNullRecord;  // a CDB longer than any this system sends

    if (!(cacheFlags & InfoMgr::kCacheFlagPassThrough)) {
        SCSIReadCache::iterator found = state.scsiReadCache.find(key);
        if (found != state.scsiReadCache.end() &&
            ControlRequestReplay::answers(found->second.data, found->second.sense, request.dwBufferLength,
                                          request.dwSenseLength)) {
            ControlRequestReplay::replay(found->second, request);
            return InfoMgr::kStatusSuccess;
        }
    }

    const uint32_t senseRoom = request.dwSenseLength;
    IMSTATUS status = send(handle, InfoMgr::kDirectionFromDevice, &request, inOutRecordSize, reserved1, reserved2);
    if (status != InfoMgr::kStatusSuccess) return status;
    if ((cacheFlags & InfoMgr::kCacheFlagNoCache) ||
        !ControlRequestReplay::isStorable(request.bScsiStatus, request.wCommandStatus))
        return InfoMgr::kStatusSuccess;

    _SCSI_READ_CACHE entry;
    entry.data = cacheBytes(request.pBuffer, request.dwBufferLength);
    entry.sense = cacheBytes(request.pSenseBuffer, std::min(request.dwSenseLength, senseRoom));
    entry.scsiStatus = request.bScsiStatus;
    entry.commandStatus = request.wCommandStatus;
    state.scsiReadCache[key] = entry;
    return InfoMgr::kStatusSuccess;
}

}  // namespace

IMSTATUS ProcessSCSIRequest(IMHANDLE handle, uint32_t direction, uint32_t cacheFlags, void* record,
                            uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state || !state->cacheEnabled || !record || !static_cast<_INFOMGR_SCSI_REQUEST*>(record)->pCdb)
        return send(handle, direction, record, inOutRecordSize, reserved1, reserved2);
    _INFOMGR_SCSI_REQUEST& request = *static_cast<_INFOMGR_SCSI_REQUEST*>(record);

    if (direction == InfoMgr::kDirectionFromDevice)
        return processRead(*state, handle, cacheFlags, request, inOutRecordSize, reserved1, reserved2);
    if (direction & kDirectionTransferTypeBits)
        return send(handle, direction, record, inOutRecordSize, reserved1, reserved2);
    // Emptied before the send, so even a failed write leaves no stale entry.
    invalidateBeforeWrite(handle);
    return send(handle, direction, record, inOutRecordSize, reserved1, reserved2);
}
