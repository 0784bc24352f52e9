// The steps every handle iterator shares: opening a class root, and walking
// the children of a parent one index at a time.
#pragma once

#include "io/infomgr_abi.h"

namespace HandleEnumeration {

// A library that keeps failing without ever saying "no more objects" must not
// hang discovery: the walk gives up after this many failing indexes in a row.
constexpr unsigned kMaxConsecutiveFailures = 64;

// A class root, closed again only when it was opened.
class ClassRoot {
public:
    explicit ClassRoot(uint32_t objectClass);
    ~ClassRoot();
    ClassRoot(const ClassRoot&) = delete;
    ClassRoot& operator=(const ClassRoot&) = delete;

    bool isOpen() const;
    IMHANDLE handle() const;

private:
    IMHANDLE m_handle;
    bool m_open;
};

// Drive enumerations first open and close both class roots.
void touchClassRoots();

// Calls examine(child) for every child the library lists under the parent,
// until it answers "no more objects". False when the library failed an index:
// whatever it would have listed there is not known.
template <class Examine>
bool forEachChild(IMHANDLE parent, uint32_t enumerationCode, Examine examine);

// Reads a child's information record into `record`; false unless it came whole.
template <class Record>
bool readWholeRecord(IMHANDLE child, uint32_t infoCode, Record& record);

}  // namespace HandleEnumeration

#include "io/infomgr_cache_entries.h"

template <class Examine>
bool HandleEnumeration::forEachChild(IMHANDLE parent, uint32_t enumerationCode, Examine examine) {
    unsigned failures = 0;
    bool everyIndexListed = true;
    for (uint32_t index = 0;; ++index) {
        IMHANDLE child = nullptr;
        IMSTATUS status = InfoMgrEnumObject2(parent, enumerationCode, index, &child, 0, 0);
        if (status == InfoMgr::kStatusNoMoreObjects) return everyIndexListed;
        if (status != InfoMgr::kStatusSuccess) {
            everyIndexListed = false;
            if (++failures >= kMaxConsecutiveFailures) return false;
            continue;
        }
        failures = 0;
        examine(child);
    }
}

template <class Record>
bool HandleEnumeration::readWholeRecord(IMHANDLE child, uint32_t infoCode, Record& record) {
    record = Record{};
    uint32_t size = sizeof(record);
    return InfoMgrGetObjectInfo2(child, infoCode, 0, &record, &size) == InfoMgr::kStatusSuccess &&
           size >= sizeof(record);
}
