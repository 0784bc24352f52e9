// The client and publisher interfaces of the event machinery.
#pragma once

#include "core/attributesource.h"

namespace Core {

// A client of the event machinery; the record is valid only during the call.
class EventSubscriber {
public:
    virtual ~EventSubscriber() {}
    virtual void Receive(const AttributeSource& event) = 0;
};

class EventPublisher {
public:
    virtual ~EventPublisher() {}
    static void Publish(EventSubscriber& subscriber, const AttributeSource& event) { subscriber.Receive(event); }
};

}  // namespace Core
