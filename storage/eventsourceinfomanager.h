// The storage module's event source: the management library's own event notifications turned
// into device events for the subscribers of the mod root.
#pragma once

#include "common/synchronizationmutex.h"
#include "core/eventsource.h"
#include "core/eventsourcemanager.h"

// For each subscribed device (only the mod root qualifies) one thread asks the library for
// callbacks, keeps a copy of the tree and, after each callback, re-enumerates the copy and hands
// the differences to every subscriber. Nothing in the command-line program subscribes.
class EventSourceInfoManager : public Core::DeviceEventSource {
public:
    EventSourceInfoManager();
    ~EventSourceInfoManager() override;

    bool supportsEventsFor(Common::shared_ptr<Core::Device> device) const override;
    // The first registration sets the delay tolerance (in milliseconds), later ones can only
    // lower it; a thread reads it when it starts.
    void RegisterForEvents(Core::EventSourceParameters& parameters, Common::shared_ptr<Core::Device> device,
                           Common::shared_ptr<Core::EventSubscriber> subscriber,
                           Common::shared_ptr<Core::EventBroker::EventFilterPredicate> predicate) override;
    // Removes every entry of the subscriber; the device's thread stops with its last one.
    void UnregisterForEvents(Common::shared_ptr<Core::Device> device,
                             Common::shared_ptr<Core::EventSubscriber> subscriber) override;

    unsigned int delayTolerance() const;

private:
    unsigned int m_delayTolerance;
    EventSourceManager m_subscriptions;
};

// Guards every source of this kind, its registry and subscriber lists; an event thread holds it
// while it processes an event. Taken before imCallbackMutex where both are held.
Common::Synchronization::RecursiveProcessMutex& subscriberIMSourceMutex();
// Guards the event-received flags of the threads.
Common::Synchronization::RecursiveProcessMutex& imCallbackMutex();
