// The event source interfaces: any source, and a source of events about devices.
#pragma once

#include "core/eventbroker.h"

namespace Core {

class EventSource {
public:
    virtual ~EventSource() {}
};

// A source of events about devices of the tree.
class DeviceEventSource : public EventSource {
public:
    virtual bool supportsEventsFor(Common::shared_ptr<Device> device) const = 0;
    virtual void RegisterForEvents(EventSourceParameters& parameters, Common::shared_ptr<Device> device,
                                   Common::shared_ptr<EventSubscriber> subscriber,
                                   Common::shared_ptr<EventBroker::EventFilterPredicate> predicate) = 0;
    virtual void UnregisterForEvents(Common::shared_ptr<Device> device,
                                     Common::shared_ptr<EventSubscriber> subscriber) = 0;
};

}  // namespace Core
