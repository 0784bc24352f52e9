// The body of one event thread of the storage module's event source.
#pragma once

#include "common/synchronizationthread.h"
#include "core/cloneconsumer.h"
#include "core/eventdelta.h"
#include "core/eventsourcemanager.h"

// Registers with the library for event callbacks, waits for them (looking every 100 ms) and
// processes each on its own copy of the tree, so the live tree is never touched. Events that
// arrive while one is processed are merged into the next round; none is lost.
class IMEventThread : public Common::Synchronization::Threadable, public EventDelta, public Core::CloneConsumer {
public:
    IMEventThread(Common::shared_ptr<bool> run, unsigned int* delayTolerance, Common::shared_ptr<Core::Device> device,
                  Common::shared_ptr<EventSourceManager::SubscriberList> subscribers);
    ~IMEventThread() override;

    void operator()() override;
    // Called from the library's callback, on whatever thread the library uses.
    void RecievedIMEvent();

private:
    bool running() const;
    bool removedFromTree() const;
    bool eventPending() const;
    void takeEvent();
    void tellLibrary(uint32_t setCode, uint32_t periodSeconds);
    void processEvent(const Common::shared_ptr<Core::Device>& snapshot);

    Common::shared_ptr<bool> m_run;
    unsigned int* m_delayTolerance;
    Common::shared_ptr<Core::Device> m_device;
    Common::shared_ptr<EventSourceManager::SubscriberList> m_subscribers;
    bool m_eventReceived;
    bool m_deviceIsModRoot;  // read once, on the subscribing thread
};

// The callback registered with the library: the context is the thread body.
void IMEventCallBack(unsigned long eventClass, void* data, unsigned long length, unsigned long context);
