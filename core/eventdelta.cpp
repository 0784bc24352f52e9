/*
 * Compares an old and a new device tree and sends a subscriber one event for each new device,
 * deleted device or changed attribute. The walk handles a pair of devices first, then matches
 * their children and recurses, passing a null pointer for the side that has no partner. Each event
 * is built and delivered in EventTo. The public methods pass the subscriber on as a reference, so
 * its pointer must not be null.
 */
#include "core/eventdelta.h"

#include <ctime>

#include "common/conversion.h"
#include "core/kelmmod.h"

using namespace Interface::KELMMod::Event;
using Core::Attribute;
using Core::AttributeValue;
using Core::Device;
using Core::DeviceIterator;
using Core::DeviceList;

void EventDelta::GenerateEventDeltas(Common::shared_ptr<Core::EventSubscriber> subscriber,
                                     Common::shared_ptr<Device> oldDevice, Common::shared_ptr<Device> newDevice) {
    GenerateEventDeltasTo(*subscriber, oldDevice, newDevice);
}

// Compares this one pair without its children; both devices must be present, as both are
// dereferenced.
void EventDelta::GenerateChangeEventDeltas(Common::shared_ptr<Core::EventSubscriber> subscriber,
                                           Common::shared_ptr<Device> oldDevice, Common::shared_ptr<Device> newDevice) {
    ChangesTo(*subscriber, oldDevice, newDevice);
}

// Sends nothing when both devices are present or both are null.
void EventDelta::GenerateNewOrDeleteEventDeltas(Common::shared_ptr<Core::EventSubscriber> subscriber,
                                                Common::shared_ptr<Device> oldDevice,
                                                Common::shared_ptr<Device> newDevice) {
    NewOrDeletedTo(*subscriber, oldDevice, newDevice);
}

void EventDelta::CreateEventDelta(Common::shared_ptr<Core::EventSubscriber> subscriber,
                                  Common::shared_ptr<Device> device, const Common::string& qualifier,
                                  const Common::string& attributeName, const AttributeValue& oldValue,
                                  const AttributeValue& newValue) {
    EventTo(*subscriber, device, qualifier, attributeName, oldValue, newValue);
}

void EventDelta::GenerateEventDeltasTo(Core::EventSubscriber& subscriber, Common::shared_ptr<Device> oldDevice,
                                       Common::shared_ptr<Device> newDevice) {
    const bool bothPresent = oldDevice.get() != 0 && newDevice.get() != 0;
    if (bothPresent) {
        // A pair that does not compare equal gets no change events itself, yet its children are
        // still compared below.
        if (*oldDevice == *newDevice) ChangesTo(subscriber, oldDevice, newDevice);
    } else {
        NewOrDeletedTo(subscriber, oldDevice, newDevice);
    }

    // Starts with all new children and loses each one that finds an old partner, so what is left
    // is new. With old children Disk and Fan and new ones Fan and Port, Disk is deleted, Fan is
    // compared and Port is new.
    DeviceList pending;
    if (newDevice.get() != 0)
        for (DeviceIterator it = newDevice->beginChild(); it != newDevice->endChild(); ++it) pending.push_back(*it);
    if (oldDevice.get() != 0) {
        for (DeviceIterator it = oldDevice->beginChild(); it != oldDevice->endChild(); ++it) {
            DeviceIterator match = Device::findDevice(pending.begin(), pending.end(), **it);
            if (match != pending.end()) {
                GenerateEventDeltasTo(subscriber, *it, *match);
                // Erasing keeps one new child from being paired with two old ones.
                pending.erase(match);
            } else {
                // A null new side makes the recursion report the whole old subtree as deleted, the
                // parent before its children.
                GenerateEventDeltasTo(subscriber, *it, Common::shared_ptr<Device>());
            }
        }
    }
    for (DeviceList::iterator it = pending.begin(); it != pending.end(); ++it)
        GenerateEventDeltasTo(subscriber, Common::shared_ptr<Device>(), *it);
}

void EventDelta::NewOrDeletedTo(Core::EventSubscriber& subscriber, Common::shared_ptr<Device> oldDevice,
                                Common::shared_ptr<Device> newDevice) {
    if (oldDevice.get() == 0 && newDevice.get() != 0)
        EventTo(subscriber, newDevice, ATTR_VALUE_EVENT_QUALIFIER_NEW_DEVICE, Common::string(), AttributeValue(),
                AttributeValue());
    else if (oldDevice.get() != 0 && newDevice.get() == 0)
        EventTo(subscriber, oldDevice, ATTR_VALUE_EVENT_QUALIFIER_DELETED_DEVICE, Common::string(), AttributeValue(),
                AttributeValue());
}

void EventDelta::ChangesTo(Core::EventSubscriber& subscriber, Common::shared_ptr<Device> oldDevice,
                           Common::shared_ptr<Device> newDevice) {
    // A copy, so that clearing handled names leaves newDevice untouched. Old Size=1, Port=2
    // against new Port=3, Name=4 gives Size 1 to empty, Port 2 to 3 and Name empty to 4.
    Core::AttributeSource after(*newDevice);
    for (Core::AttributeSource::const_iterator it = oldDevice->beginAttribute(); it != oldDevice->endAttribute();
         ++it) {
        const Common::string& name = (*it).first;
        if (!after.hasAttribute(name)) {
            EventTo(subscriber, oldDevice, ATTR_VALUE_EVENT_QUALIFIER_CHANGED_DEVICE, name, (*it).second,
                    AttributeValue());
            continue;
        }
        const AttributeValue now = after.getPublicValueFor(name);
        if ((*it).second != now)
            EventTo(subscriber, oldDevice, ATTR_VALUE_EVENT_QUALIFIER_CHANGED_DEVICE, name, (*it).second, now);
        // Cleared even when the value is unchanged, or the loop below would report it as added.
        after.Clear(name);
    }
    for (Core::AttributeSource::const_iterator it = after.beginAttribute(); it != after.endAttribute(); ++it)
        EventTo(subscriber, newDevice, ATTR_VALUE_EVENT_QUALIFIER_CHANGED_DEVICE, (*it).first, AttributeValue(),
                (*it).second);
}

void EventDelta::EventTo(Core::EventSubscriber& subscriber, Common::shared_ptr<Device> device,
                         const Common::string& qualifier, const Common::string& attributeName,
                         const AttributeValue& oldValue, const AttributeValue& newValue) {
    Core::AttributeSource event;
    // An empty name marks a new or deleted device, whose event takes in all its attributes; a
    // change event gets just the fields set below.
    if (attributeName.empty())
        for (Core::AttributeSource::const_iterator it = device->beginAttribute(); it != device->endAttribute(); ++it)
            Core::AttributePublisher::Publish(event, *it, false);
    // Read anew for each event, so the events of one comparison can differ in time.
    const unsigned long long now = static_cast<unsigned long long>(std::time(0));
    Core::AttributePublisher::Publish(
        event, Attribute(ATTR_NAME_EVENT_TIME_STAMP, AttributeValue(Conversion::toString(now))), false);
    Core::AttributePublisher::Publish(
        event, Attribute(ATTR_NAME_TYPE, AttributeValue(device->getValueFor(ATTR_NAME_TYPE))), false);
    Core::AttributePublisher::Publish(event, Attribute(ATTR_NAME_EVENT_QUALIFIER, AttributeValue(qualifier)), false);
    Core::AttributePublisher::Publish(
        event, Attribute(ATTR_NAME_UNIQUE_ID, AttributeValue(device->getValueFor(ATTR_NAME_UNIQUE_ID))), false);
    // The name and both values are passed on for new and deleted devices too, where they are
    // empty.
    Core::AttributePublisher::Publish(event, Attribute(ATTR_NAME_ATTR_NAME, AttributeValue(attributeName)), false);
    Core::AttributePublisher::Publish(event, Attribute(ATTR_NAME_OLD_VALUE, oldValue), false);
    Core::AttributePublisher::Publish(event, Attribute(ATTR_NAME_NEW_VALUE, newValue), false);
    Core::EventPublisher::Publish(subscriber, event);
}
