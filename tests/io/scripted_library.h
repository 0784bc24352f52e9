// Stands in for the library entries the adapters and iterators call, so a
// test can script every answer and see every argument, including the cache
// flags that never reach a real library.
#pragma once

#include "io/infomgr_abi.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct ScriptedLibrary {
    struct Control {
        IMHANDLE handle;
        uint32_t code, direction, flags, recordSize;
        std::vector<uint8_t> record;  // the record as sent
        std::vector<uint8_t> cdb;     // the CDB the record points at
    };
    struct Call {
        std::string function;
        IMHANDLE handle;
        uint32_t code;
        uint32_t index;
    };

    IMSTATUS initStatus = 0;
    IMSTATUS openStatus = 0;
    // Answers a control request; may fill the record's output fields.
    std::function<IMSTATUS(const Control&, void* record)> control = [](const Control&, void*) { return 0u; };
    // (parent, code, index) -> child; absent: "no more objects" unless failEnumeration says otherwise.
    std::map<std::pair<uint32_t, uint32_t>, IMHANDLE> children;
    std::function<IMSTATUS(uint32_t code, uint32_t index)> failEnumeration;
    // Information records by (handle, code); absent ones fail with kMissingRecord.
    std::map<std::pair<IMHANDLE, uint32_t>, std::vector<uint8_t>> records;
    IMSTATUS setStatus = 0;

    std::vector<Control> controls;
    std::vector<Call> calls;

    static constexpr IMSTATUS kMissingRecord = 0x8000AA01;
    static IMHANDLE rootHandle();

    static ScriptedLibrary& instance();
    void reset();
    int count(const std::string& function) const;
};

template <class Record>
std::vector<uint8_t> bytesOf(const Record& record) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(p, p + sizeof(record));
}
