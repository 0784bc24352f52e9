// The thread that polls one subscribed device for the tree-delta event source.
#pragma once

#include "common/synchronizationthread.h"
#include "core/cloneconsumer.h"
#include "core/eventdelta.h"
#include "core/eventsourcemanager.h"

// Thread body of the tree-delta source for one subscribed device.
class EventPollerThread : public Common::Synchronization::Threadable, public EventDelta, public Core::CloneConsumer {
public:
    EventPollerThread(Common::shared_ptr<bool> run, unsigned int* pollInterval, Common::shared_ptr<Core::Device> device,
                      Common::shared_ptr<EventSourceManager::SubscriberList> subscribers);
    virtual ~EventPollerThread();
    virtual void operator()();

private:
    bool detached() const;
    bool running() const;
    unsigned int interval() const;

    Common::shared_ptr<bool> m_run;
    unsigned int* m_pollInterval;
    Common::shared_ptr<Core::Device> m_device;
    Common::shared_ptr<EventSourceManager::SubscriberList> m_subscribers;
    bool m_deviceIsModRoot;  // read once, on the subscribing thread
};
