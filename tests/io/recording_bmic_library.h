// Library entries for command-cache tests that need to see every BMIC request
// the cache lets through and to script the answers of reads per opcode.
// Defines the library's entry points: include it in one source per test
// program.
#pragma once

#include "io/cache_control_entries.h"
#include "io/command_cache.h"
#include "io/infomgr_cache_entries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

struct RecordingBmicLibrary {
    struct Sent {
        uint8_t opcode;
        uint32_t detail;
        uint16_t unit;
        uint32_t direction, code, recordSize, timeout, senseLength, extra;
        std::vector<uint8_t> data;  // the buffer's bytes as they arrived
        bool nullBuffer;
        bool senseZeroed;
        void* reserved1;
        uint32_t reserved2;
    };
    struct Answer {
        IMSTATUS result = 0;
        uint8_t scsiStatus = 0;
        uint16_t commandStatus = 0;
    };

    std::map<std::pair<uintptr_t, uint32_t>, uintptr_t> children;  // (parent, index) -> child
    std::map<uint8_t, std::vector<uint8_t>> readData;              // reads answer these bytes, zero-padded
    std::deque<Answer> answers;                                    // consumed one per request; then success
    std::vector<Sent> sent;
    int infos = 0;

    size_t count(uint8_t opcode) const {
        size_t n = 0;
        for (const Sent& s : sent) n += s.opcode == opcode;
        return n;
    }
};
inline RecordingBmicLibrary g_recorded;

inline IMHANDLE handleOf(uintptr_t value) { return reinterpret_cast<IMHANDLE>(value); }

IMSTATUS InfoMgrEnumObject(IMHANDLE parent, uint32_t, uint32_t index, IMHANDLE* outChild, uintptr_t, uintptr_t) {
    auto found = g_recorded.children.find({reinterpret_cast<uintptr_t>(parent), index});
    if (found == g_recorded.children.end()) return InfoMgr::kStatusNoMoreObjects;
    *outChild = handleOf(found->second);
    return 0;
}

IMSTATUS InfoMgrGetObjectInfo(IMHANDLE, uint32_t, uint32_t, void* buffer, uint32_t* inOutSize) {
    ++g_recorded.infos;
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
    s.senseZeroed = true;
    for (uint32_t i = 0; r.pSenseBuffer && i < r.dwSenseLength; ++i)
        s.senseZeroed = s.senseZeroed && r.pSenseBuffer[i] == 0;
    s.reserved1 = reserved1;
    s.reserved2 = reserved2;
    g_recorded.sent.push_back(s);

    RecordingBmicLibrary::Answer answer;
    if (!g_recorded.answers.empty()) {
        answer = g_recorded.answers.front();
        g_recorded.answers.pop_front();
    }
    if (answer.result) return answer.result;
    if (direction == InfoMgr::kDirectionFromDevice && r.pBuffer) {
        std::memset(r.pBuffer, 0, r.dwBufferLength);
        const std::vector<uint8_t>& bytes = g_recorded.readData[r.bOpcode];
        if (!bytes.empty()) std::memcpy(r.pBuffer, bytes.data(), std::min<size_t>(bytes.size(), r.dwBufferLength));
    }
    r.dwSenseLength = 0;
    r.bScsiStatus = answer.scsiStatus;
    r.wCommandStatus = answer.commandStatus;
    return 0;
}

// A controller kC with drives kL1 and kL2 (inheriting), a second controller kD,
// the cache module on with the given virtual state.
class RecordedCacheTest : public ::testing::Test {
protected:
    static constexpr uintptr_t kRoot = 0x100, kC = 0x200, kD = 0x300, kL1 = 0x210, kL2 = 0x220;

    void SetUp() override {
        g_recorded = RecordingBmicLibrary();
        g_recorded.children = {{{kRoot, 0}, kC}, {{kRoot, 1}, kD}, {{kC, 0}, kL1}, {{kC, 1}, kL2}};
        setPolicy(1, 1, 1, 1);
        setPolicy(2, 2, 2, 2);
        enumerate(kRoot);
        enumerate(kC);
    }
    void TearDown() override { setPolicy(1, 1, 1, 1); }

    static void setPolicy(uint8_t module, uint8_t virtualState, uint8_t defaultCache, uint8_t inheritance) {
        _INFOMGR_CACHE_POLICY policy{module, virtualState, defaultCache, inheritance};
        ASSERT_EQ(InfoMgrCachePolicy(&policy), 0u);
    }
    static void enumerate(uintptr_t parent) {
        IMHANDLE child = nullptr;
        for (uint32_t i = 0; InfoMgrEnumObject2(handleOf(parent), InfoMgr::kEnumHostDevices, i, &child, 0, 0) == 0;
             ++i) {
        }
    }

    struct Bmic {
        std::vector<uint8_t> buffer;
        uint8_t sense[32] = {};
        _INFOMGR_BMIC_REQUEST record{};
        IMSTATUS status = 0;
    };
    // One request through the cache entry, with the given buffer bytes.
    static Bmic send(uintptr_t handle, uint8_t opcode, uint32_t direction, std::vector<uint8_t> bytes,
                     uint32_t detail = 0, uint16_t unit = 0, uint32_t extra = 0, uint32_t flags = 0) {
        Bmic b;
        b.buffer = std::move(bytes);
        b.record.bOpcode = opcode;
        b.record.dwDetail = detail;
        b.record.wUnit = unit;
        b.record.pBuffer = b.buffer.empty() ? nullptr : b.buffer.data();
        b.record.dwBufferLength = static_cast<uint32_t>(b.buffer.size());
        b.record.pSenseBuffer = b.sense;
        b.record.dwSenseLength = sizeof(b.sense);
        b.record.dwExtra = extra;
        uint32_t size = sizeof(b.record);
        b.status = InfoMgrControlObject2(handleOf(handle), InfoMgr::kControlBmic, direction, flags, &b.record, &size,
                                         nullptr, 0);
        // The record's buffer pointer moves with the vector; keep it pointing at ours.
        b.record.pBuffer = nullptr;
        return b;
    }
    static Bmic read(uintptr_t handle, uint8_t opcode, uint32_t length = 512, uint32_t detail = 0, uint16_t unit = 0) {
        return send(handle, opcode, InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(length, 0xEE), detail, unit);
    }
    static Bmic write(uintptr_t handle, uint8_t opcode, std::vector<uint8_t> bytes, uint32_t detail = 0,
                      uint16_t unit = 0, uint32_t extra = 0) {
        return send(handle, opcode, InfoMgr::kDirectionToDevice, std::move(bytes), detail, unit, extra);
    }
    static Bmic noData(uintptr_t handle, uint8_t opcode, uint32_t detail = 0, uint16_t unit = 0) {
        return send(handle, opcode, InfoMgr::kDirectionNone, {}, detail, unit);
    }
    static _CACHE_STATE& stateOf(uintptr_t handle) {
        _CACHE_STATE* state = cacheStateOf(handleOf(handle));
        EXPECT_NE(state, nullptr);
        return *state;
    }
    static const _BMIC_WRITE_CACHE* staged(uintptr_t handle, uint8_t opcode, uint32_t detail = 0, uint16_t unit = 0) {
        BMIC_KEY key;
        MAKE_BMIC_KEY(key, opcode, detail, unit);
        auto& cache = stateOf(handle).bmicWriteCache;
        auto found = cache.find(key);
        return found == cache.end() ? nullptr : &found->second;
    }
    static std::vector<uint8_t> bytesOf(const Common::string& text) {
        return std::vector<uint8_t>(text.c_str(), text.c_str() + text.size());
    }
};
