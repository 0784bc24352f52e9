// A library that lists the children a test scripts, fails the indexes it names once each and
// answers every other call with success, for the tests of what the command cache does with
// enumerations. It defines the library's entry points: one file of a test program of its own
// includes it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <tuple>

#include "io/infomgr_abi.h"
#include "io/infomgr_cache_entries.h"

struct ScriptedEnumeration {
    std::map<std::tuple<uintptr_t, uint32_t, uint32_t>, uintptr_t> children;  // (parent, code, index) -> child
    std::set<uint32_t> failingIndexes;                                        // answered 0x80000001 once each
    int enumerations = 0;
};
ScriptedEnumeration g_library;

inline IMHANDLE h(uintptr_t value) { return reinterpret_cast<IMHANDLE>(value); }

IMSTATUS InfoMgrEnumObject(IMHANDLE parent, uint32_t code, uint32_t index, IMHANDLE* outChild, uintptr_t, uintptr_t) {
    ++g_library.enumerations;
    if (g_library.failingIndexes.erase(index)) return 0x80000001;
    auto found = g_library.children.find({reinterpret_cast<uintptr_t>(parent), code, index});
    if (found == g_library.children.end()) return InfoMgr::kStatusNoMoreObjects;
    *outChild = h(found->second);
    return 0;
}
IMSTATUS InfoMgrGetObjectInfo(IMHANDLE, uint32_t, uint32_t, void*, uint32_t*) { return 0; }
IMSTATUS InfoMgrSetObjectInfo(IMHANDLE, uint32_t, uint32_t, void*, uint32_t*) { return 0; }
IMSTATUS InfoMgrControlObject(IMHANDLE, uint32_t, uint32_t, void*, uint32_t*, void*, uint32_t) { return 0; }
