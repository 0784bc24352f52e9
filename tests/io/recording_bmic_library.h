// Library entries for command-cache tests that need to see every BMIC request
// the cache lets through and to script the answers of reads per opcode. The
// entries themselves are in recording_bmic_library.cpp, linked in place of the
// library's.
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
