// The core module's tree-delta event source.
#pragma once

#include "core/eventsource.h"
#include "core/eventsourcemanager.h"

// The core module's event source: for each subscribed mod root a poller keeps
// a copy of the tree, re-enumerates it periodically and reports the changes.
class EventSourceKELMModTreeDelta : public Core::DeviceEventSource {
public:
    EventSourceKELMModTreeDelta();
    virtual ~EventSourceKELMModTreeDelta();

    virtual bool supportsEventsFor(Common::shared_ptr<Core::Device> device) const;
    virtual void RegisterForEvents(Core::EventSourceParameters& parameters, Common::shared_ptr<Core::Device> device,
                                   Common::shared_ptr<Core::EventSubscriber> subscriber,
                                   Common::shared_ptr<Core::EventBroker::EventFilterPredicate> predicate);
    virtual void UnregisterForEvents(Common::shared_ptr<Core::Device> device,
                                     Common::shared_ptr<Core::EventSubscriber> subscriber);

    unsigned int pollInterval() const { return m_pollInterval; }

private:
    unsigned int m_pollInterval;
    EventSourceManager m_subscriptions;
};

// Guards every tree-delta source and its pollers (by reference, as brokerMutex).
Common::Synchronization::RecursiveProcessMutex& subscriberSourceMutex();
