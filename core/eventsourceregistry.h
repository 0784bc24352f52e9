// The registry of event source creators by name, and the lock of the event machinery.
#pragma once

#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "common/synchronizationmutex.h"
#include "core/eventsource.h"

class EventSourceCreatorBase {
public:
    virtual ~EventSourceCreatorBase() {}
    // A new source that the caller owns.
    virtual Core::EventSource* createPtr() = 0;
};

template <class Source>
class EventSourceCreator : public EventSourceCreatorBase {
public:
    virtual Core::EventSource* createPtr() { return new Source(); }
};

namespace Core {
const unsigned int MAX_EVENT_SOURCE_OBJECTS = 10;
}

struct _EVENT_SOURCE_CREATOR {
    char name[100];
    EventSourceCreatorBase* creator;
    Core::EventSource* instance;
    int referenceCount;
};

// Records a creator under a name; the first one registered for a name is kept
// and owned by the registry. A creator that is not kept is deleted.
void RegisterEventSource(const Common::string& name, EventSourceCreatorBase* creator);
bool getEventSourceCreator(const Common::string& name, _EVENT_SOURCE_CREATOR*& record);

// Guards the registry and every broker. Handed out by reference: a shared
// pointer copied from several threads would race on its count.
Common::Synchronization::RecursiveProcessMutex& brokerMutex();
