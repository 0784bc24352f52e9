// Core::EventDelta: the changes between two states of a device subtree as events.
#pragma once

#include "core/device.h"
#include "core/eventsubscriber.h"
#include "core/publishers.h"

// Compares an old and a new state of a device subtree and reports each new
// device, deleted device and changed attribute to a subscriber.
class EventDelta : public Core::AttributePublisher, public Core::EventPublisher {
public:
    virtual ~EventDelta() {}

    using Core::AttributePublisher::Publish;
    using Core::EventPublisher::Publish;

    static void GenerateEventDeltas(Common::shared_ptr<Core::EventSubscriber> subscriber,
                                    Common::shared_ptr<Core::Device> oldDevice,
                                    Common::shared_ptr<Core::Device> newDevice);
    static void GenerateChangeEventDeltas(Common::shared_ptr<Core::EventSubscriber> subscriber,
                                          Common::shared_ptr<Core::Device> oldDevice,
                                          Common::shared_ptr<Core::Device> newDevice);
    static void GenerateNewOrDeleteEventDeltas(Common::shared_ptr<Core::EventSubscriber> subscriber,
                                               Common::shared_ptr<Core::Device> oldDevice,
                                               Common::shared_ptr<Core::Device> newDevice);
    static void CreateEventDelta(Common::shared_ptr<Core::EventSubscriber> subscriber,
                                 Common::shared_ptr<Core::Device> device, const Common::string& qualifier,
                                 const Common::string& attributeName, const Core::AttributeValue& oldValue,
                                 const Core::AttributeValue& newValue);

protected:
    // The same walk delivering to a subscriber that the caller keeps alive, so
    // that a poller thread never touches the subscriber's shared count.
    static void GenerateEventDeltasTo(Core::EventSubscriber& subscriber, Common::shared_ptr<Core::Device> oldDevice,
                                      Common::shared_ptr<Core::Device> newDevice);

private:
    static void ChangesTo(Core::EventSubscriber& subscriber, Common::shared_ptr<Core::Device> oldDevice,
                          Common::shared_ptr<Core::Device> newDevice);
    static void NewOrDeletedTo(Core::EventSubscriber& subscriber, Common::shared_ptr<Core::Device> oldDevice,
                               Common::shared_ptr<Core::Device> newDevice);
    static void EventTo(Core::EventSubscriber& subscriber, Common::shared_ptr<Core::Device> device,
                        const Common::string& qualifier, const Common::string& attributeName,
                        const Core::AttributeValue& oldValue, const Core::AttributeValue& newValue);
};
