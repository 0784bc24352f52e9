#include "io/infomgr_cache_entries.h"

#include "io/internal/bmic_request_cache.h"
#include "io/command_cache.h"
#include "io/infomgr_binding.h"
#include "io/listing_replay.h"
#include "io/internal/scsi_request_cache.h"

#include <algorithm>
#include <cstring>

// Enumerations build the handle tree the cache invalidates along: a parent's
// list is the children of its latest enumeration, in index order. A walk the
// list already holds in full is answered from it.
IMSTATUS InfoMgrEnumObject2(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMHANDLE* outChild,
                            uintptr_t reserved1, uintptr_t reserved2) {
    IMSTATUS status = InfoMgr::kStatusSuccess;
    if (ListingReplay::answer(parent, enumerationCode, index, outChild, &status)) return status;
    status = InfoMgrEnumObject(parent, enumerationCode, index, outChild, reserved1, reserved2);
    if (outChild)
        ListingReplay::note(parent, enumerationCode, index, status);
    else
        ListingReplay::forget(parent);
    if (!g_cacheModEnabled || status != InfoMgr::kStatusSuccess || !outChild) return status;
    RecordEnumeratedChild(parent, index, *outChild);
    return status;
}

// Information records are kept per handle and code; a kept record answers
// only a buffer of its own size.
IMSTATUS InfoMgrGetObjectInfo2(IMHANDLE handle, uint32_t infoCode, uint32_t reserved, void* buffer,
                               uint32_t* inOutSize) {
    _CACHE_STATE* state = g_cacheModEnabled ? cacheStateOf(handle) : nullptr;
    if (!state || !state->cacheEnabled || !inOutSize || !buffer)
        return InfoMgrGetObjectInfo(handle, infoCode, reserved, buffer, inOutSize);

    const int32_t code = static_cast<int32_t>(infoCode);
    IMReadCache::iterator found = state->imReadCache.find(code);
    if (found != state->imReadCache.end() && found->second.data.size() == *inOutSize) {
        if (*inOutSize) std::memcpy(buffer, found->second.data.c_str(), *inOutSize);
        return InfoMgr::kStatusSuccess;
    }

    const uint32_t room = *inOutSize;
    IMSTATUS status = InfoMgrGetObjectInfo(handle, infoCode, reserved, buffer, inOutSize);
    if (status == InfoMgr::kStatusSuccess) {
        _IM_READ_CACHE entry;
        entry.data = cacheBytes(buffer, std::min(*inOutSize, room));
        state->imReadCache[code] = entry;
    }
    return status;
}

IMSTATUS InfoMgrSetObjectInfo2(IMHANDLE handle, uint32_t setCode, uint32_t reserved, void* buffer,
                               uint32_t* inOutSize) {
    // A setting may change what the library lists (a removed logical drive, a rescanned bus).
    ListingReplay::forgetAll();
    noteChangeRequested();
    return InfoMgrSetObjectInfo(handle, setCode, reserved, buffer, inOutSize);
}

// The cache flags stop here: the library never sees them.
IMSTATUS InfoMgrControlObject2(IMHANDLE handle, uint32_t controlCode, uint32_t direction, uint32_t cacheFlags,
                               void* record, uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2) {
    if (direction != InfoMgr::kDirectionFromDevice && direction != InfoMgr::kDirectionExtendedRead)
        noteChangeRequested();
    if (g_cacheModEnabled && controlCode == InfoMgr::kControlBmic)
        return ProcessBMICRequest(handle, direction, cacheFlags, record, inOutRecordSize, reserved1, reserved2);
    if (g_cacheModEnabled && controlCode == InfoMgr::kControlScsi)
        return ProcessSCSIRequest(handle, direction, cacheFlags, record, inOutRecordSize, reserved1, reserved2);
    return InfoMgrControlObject(handle, controlCode, direction, record, inOutRecordSize, reserved1, reserved2);
}
