/*
 * Keeps event source creators in a fixed table, filled in order of registration and searched by
 * name from the front. A slot is counted only once it is fully written, and no slot is removed, so
 * the records below the count are complete and a record pointer handed out by the lookup keeps
 * pointing at the same entry.
 */
#include "core/eventsourceregistry.h"

#include <cstring>

namespace {

_EVENT_SOURCE_CREATOR s_eventSourceList[Core::MAX_EVENT_SOURCE_OBJECTS];
unsigned int nextFreeCreatorBase = 0;

// The registry owns its creators for the life of the process.
struct CreatorRelease {
    ~CreatorRelease() {
        for (unsigned int i = 0; i < nextFreeCreatorBase; ++i) delete s_eventSourceList[i].creator;
    }
} s_creatorRelease;

}  // namespace

Common::Synchronization::RecursiveProcessMutex& brokerMutex() {
    // Built on the first call, so code that runs during static initialisation can already lock it.
    static Common::Synchronization::RecursiveProcessMutex mutex;
    return mutex;
}

void RegisterEventSource(const Common::string& name, EventSourceCreatorBase* creator) {
    Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> lock(brokerMutex());
    _EVENT_SOURCE_CREATOR* existing = 0;
    const bool full = nextFreeCreatorBase == Core::MAX_EVENT_SOURCE_OBJECTS;
    // The name field holds 100 bytes including the terminator, so 99 characters fit and 100 are
    // refused.
    if (getEventSourceCreator(name, existing) || full || name.size() >= sizeof(existing->name)) {
        delete creator;
        return;
    }
    _EVENT_SOURCE_CREATOR& record = s_eventSourceList[nextFreeCreatorBase];
    std::memcpy(record.name, name.c_str(), name.size());
    record.name[name.size()] = '\0';
    record.creator = creator;
    record.instance = 0;
    record.referenceCount = 0;
    ++nextFreeCreatorBase;
}

bool getEventSourceCreator(const Common::string& name, _EVENT_SOURCE_CREATOR*& record) {
    for (unsigned int i = 0; i < nextFreeCreatorBase; ++i) {
        if (std::strcmp(s_eventSourceList[i].name, name.c_str()) == 0) {
            record = &s_eventSourceList[i];
            return true;
        }
    }
    return false;
}
