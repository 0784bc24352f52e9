/*
 * Stands in for the management library by defining its entry points over the shared g_recorded.
 * Enumerations are answered from its scripted children, and information queries are counted.
 * Control requests are copied into its sent list and then answered from its queue, so a test fills
 * the script first and inspects the records afterwards.
 */
#include "tests/io/recording_bmic_library.h"

IMSTATUS InfoMgrEnumObject(IMHANDLE parent, uint32_t, uint32_t index, IMHANDLE* outChild, uintptr_t, uintptr_t) {
    // The object code is ignored: a child is found by parent and index alone.
    auto found = g_recorded.children.find({reinterpret_cast<uintptr_t>(parent), index});
    if (found == g_recorded.children.end()) return InfoMgr::kStatusNoMoreObjects;
    *outChild = handleOf(found->second);
    return 0;
}

IMSTATUS InfoMgrGetObjectInfo(IMHANDLE, uint32_t, uint32_t, void* buffer, uint32_t* inOutSize) {
    ++g_recorded.infos;
    // The caller's size must be set, since it decides how many bytes are filled.
    std::memset(buffer, 0x5A, *inOutSize);
    return 0;
}

IMSTATUS InfoMgrSetObjectInfo(IMHANDLE, uint32_t, uint32_t, void*, uint32_t*) { return 0; }

IMSTATUS InfoMgrControlObject(IMHANDLE, uint32_t code, uint32_t direction, void* record, uint32_t* recordSize,
                              void* reserved1, uint32_t reserved2) {
    auto& r = *static_cast<_INFOMGR_BMIC_REQUEST*>(record);
    RecordingBmicLibrary::Sent s{};
    s.opcode = r.bOpcode;
    s.detail = r.dwDetail;
    s.unit = r.wUnit;
    s.direction = direction;
    s.code = code;
    s.recordSize = recordSize ? *recordSize : 0;
    s.timeout = r.dwTimeout;
    s.senseLength = r.dwSenseLength;
    s.extra = r.dwExtra;
    s.nullBuffer = r.pBuffer == nullptr;
    if (r.pBuffer && direction != InfoMgr::kDirectionFromDevice)
        s.data.assign(static_cast<uint8_t*>(r.pBuffer), static_cast<uint8_t*>(r.pBuffer) + r.dwBufferLength);
    // Checked before the answer changes the request; without a sense buffer it stays true.
    s.senseZeroed = true;
    for (uint32_t i = 0; r.pSenseBuffer && i < r.dwSenseLength; ++i)
        s.senseZeroed = s.senseZeroed && r.pSenseBuffer[i] == 0;
    s.reserved1 = reserved1;
    s.reserved2 = reserved2;
    // Recorded before the answer is chosen, so failed requests appear too.
    g_recorded.sent.push_back(s);

    // With the queue empty, a default answer is used.
    RecordingBmicLibrary::Answer answer;
    if (!g_recorded.answers.empty()) {
        answer = g_recorded.answers.front();
        g_recorded.answers.pop_front();
    }
    // A failure uses up its answer but leaves the request and its buffer untouched.
    if (answer.result) return answer.result;
    if (direction == InfoMgr::kDirectionFromDevice && r.pBuffer) {
        std::memset(r.pBuffer, 0, r.dwBufferLength);
        const std::vector<uint8_t>& bytes = g_recorded.readData[r.bOpcode];
        // Shorter scripted data leaves zeros behind it: 4 bytes in a buffer of 16 leave 12.
        if (!bytes.empty()) std::memcpy(r.pBuffer, bytes.data(), std::min<size_t>(bytes.size(), r.dwBufferLength));
    }
    r.dwSenseLength = 0;
    r.bScsiStatus = answer.scsiStatus;
    r.wCommandStatus = answer.commandStatus;
    return 0;
}
