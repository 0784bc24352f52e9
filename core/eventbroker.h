// Core::EventBroker: a client's access to the named event sources.
#pragma once

#include "core/attributesource.h"
#include "core/device.h"
#include "core/eventsubscriber.h"

namespace Core {

typedef AttributeMap EventSourceParameters;
typedef Common::map<Common::string, EventSourceParameters, Common::DefaultAllocator> EventSourceSelection;

// A client's access to a set of named event sources. Destroying the broker
// ends every subscription made through it.
class EventBroker {
public:
    // Handed over with each subscription and kept with it; no source asks it.
    class EventFilterPredicate {
    public:
        ~EventFilterPredicate() {}
    };

    struct _BROKERED_DEVICE_SUBSCRIBER_PAIR {
        Common::shared_ptr<Device> device;
        Common::shared_ptr<EventSubscriber> subscriber;
    };

    static Common::shared_ptr<EventBroker> getEventBrokerPtrFor(const EventSourceSelection& sources);

    explicit EventBroker(const EventSourceSelection& sources);
    ~EventBroker();

    bool supportsEventsFor(Common::shared_ptr<Device> device) const;
    void RegisterForEvents(Common::shared_ptr<Device> device, Common::shared_ptr<EventSubscriber> subscriber,
                           Common::shared_ptr<EventFilterPredicate> predicate);

private:
    EventBroker(const EventBroker&);
    EventBroker& operator=(const EventBroker&);

    EventSourceSelection m_sources;
    Common::list<_BROKERED_DEVICE_SUBSCRIBER_PAIR, Common::DefaultAllocator> m_brokered;
};

}  // namespace Core
