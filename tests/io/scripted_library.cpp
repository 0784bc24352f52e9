/*
 * Answers the InfoMgr entry points from one process-wide ScriptedLibrary, so code that calls them
 * meets whatever a test has set up. Each entry records itself in the call list before it answers,
 * then takes the answer from a status field, a map of children or records, or a function the test
 * supplies. Script and recordings share the one object, so what a test leaves there stays until
 * reset() clears both.
 */
#include "tests/io/scripted_library.h"

#include "io/infomgr_binding.h"
#include "io/infomgr_cache_entries.h"

#include <algorithm>
#include <cstring>

namespace {
// Lends its address as the root handle; the char's value is not used.
char rootObject;
}

IMHANDLE ScriptedLibrary::rootHandle() { return &rootObject; }

ScriptedLibrary& ScriptedLibrary::instance() {
    static ScriptedLibrary library;
    return library;
}

// Assigns over the same object, so references from instance() stay valid while script and
// recordings return to their defaults.
void ScriptedLibrary::reset() { *this = ScriptedLibrary(); }

int ScriptedLibrary::count(const std::string& function) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const Call& call) { return call.function == function; }));
}

IMSTATUS InfoMgrInitStatus() {
    ScriptedLibrary::instance().calls.push_back({"init", nullptr, 0, 0});
    return ScriptedLibrary::instance().initStatus;
}

IMSTATUS InfoMgrOpenObject(IMHANDLE, uint32_t objectClass, IMHANDLE* outHandle, uintptr_t, uintptr_t) {
    ScriptedLibrary& library = ScriptedLibrary::instance();
    library.calls.push_back({"open", nullptr, objectClass, 0});
    // The out handle is written on success alone; after a scripted failure the caller's variable
    // keeps its old value.
    if (library.openStatus == 0) *outHandle = ScriptedLibrary::rootHandle();
    return library.openStatus;
}

IMSTATUS InfoMgrCloseObject(IMHANDLE handle) {
    ScriptedLibrary::instance().calls.push_back({"close", handle, 0, 0});
    return 0;
}

IMSTATUS InfoMgrEnumObject2(IMHANDLE parent, uint32_t code, uint32_t index, IMHANDLE* outChild, uintptr_t, uintptr_t) {
    ScriptedLibrary& library = ScriptedLibrary::instance();
    library.calls.push_back({"enum", parent, code, index});
    // The parent is recorded but takes no part in the lookup, so equal code and index give the
    // same child under every parent.
    auto found = library.children.find({code, index});
    if (found != library.children.end()) {
        *outChild = found->second;
        return 0;
    }
    // A scripted child wins over failEnumeration, so a test can list index 0 and fail at index 1.
    if (library.failEnumeration) return library.failEnumeration(code, index);
    return InfoMgr::kStatusNoMoreObjects;
}

IMSTATUS InfoMgrGetObjectInfo2(IMHANDLE handle, uint32_t code, uint32_t, void* buffer, uint32_t* inOutSize) {
    ScriptedLibrary& library = ScriptedLibrary::instance();
    library.calls.push_back({"info", handle, code, *inOutSize});
    auto found = library.records.find({handle, code});
    if (found == library.records.end()) return ScriptedLibrary::kMissingRecord;
    // Copies the shorter of buffer and record and reports that length: an 8-byte record read into
    // 4 bytes gives 4 bytes, size 4 and status 0.
    uint32_t size = static_cast<uint32_t>(std::min<size_t>(*inOutSize, found->second.size()));
    std::memcpy(buffer, found->second.data(), size);
    *inOutSize = size;
    return 0;
}

IMSTATUS InfoMgrSetObjectInfo2(IMHANDLE handle, uint32_t code, uint32_t, void* buffer, uint32_t* inOutSize) {
    ScriptedLibrary& library = ScriptedLibrary::instance();
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    library.calls.push_back({"set", handle, code, *inOutSize});
    // One non-zero byte in the buffer turns the answer into 0x8000AA02, whatever setStatus says;
    // an empty buffer counts as all zero.
    bool allZero = std::all_of(bytes, bytes + *inOutSize, [](uint8_t b) { return b == 0; });
    return allZero ? library.setStatus : 0x8000AA02;
}

IMSTATUS InfoMgrControlObject2(IMHANDLE handle, uint32_t code, uint32_t direction, uint32_t flags, void* record,
                               uint32_t* inOutRecordSize, void*, uint32_t) {
    ScriptedLibrary& library = ScriptedLibrary::instance();
    ScriptedLibrary::Control control{handle, code, direction, flags, *inOutRecordSize, {}, {}};
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    // Copied before the scripted function runs, since that function may write output fields into
    // the caller's record.
    control.record.assign(bytes, bytes + *inOutRecordSize);
    const _INFOMGR_SCSI_REQUEST* scsi = nullptr;
    if (code == InfoMgr::kControlScsi) scsi = static_cast<const _INFOMGR_SCSI_REQUEST*>(record);
    if (code == InfoMgr::kControlPassThrough) scsi = &static_cast<const _INFOMGR_PASSTHRU_REQUEST*>(record)->request;
    // The record holds just a pointer to the CDB, so its bytes are copied while the caller's array
    // still exists.
    if (scsi && scsi->pCdb) control.cdb.assign(scsi->pCdb, scsi->pCdb + scsi->bCdbLength);
    library.controls.push_back(control);
    library.calls.push_back({"control", handle, code, 0});
    return library.control(control, record);
}
