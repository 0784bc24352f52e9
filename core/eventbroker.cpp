/*
 * Connects a client to named event sources that brokers share through a registry. Construction
 * counts a use of each known source and creates it on the first one. Registration subscribes with
 * each source that supports the device and notes the pair; destruction ends those subscriptions
 * and gives up the uses. All of this runs under one registry lock.
 */
#include "core/eventbroker.h"

#include "core/eventsourceregistry.h"

namespace Core {

namespace {

// The mutex has to be recursive: getEventBrokerPtrFor holds it while the constructor takes it
// again.
typedef Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> RegistryLock;

// Gives null for an unknown name and also for a source that is not a DeviceEventSource, so callers
// test one result.
DeviceEventSource* deviceSourceNamed(const Common::string& name) {
    _EVENT_SOURCE_CREATOR* record = 0;
    if (!getEventSourceCreator(name, record)) return 0;
    return dynamic_cast<DeviceEventSource*>(record->instance);
}

}  // namespace

Common::shared_ptr<EventBroker> EventBroker::getEventBrokerPtrFor(const EventSourceSelection& sources) {
    RegistryLock lock(brokerMutex());
    return Common::shared_ptr<EventBroker>(new EventBroker(sources));
}

EventBroker::EventBroker(const EventSourceSelection& sources) : m_sources(sources) {
    RegistryLock lock(brokerMutex());
    for (EventSourceSelection::const_iterator it = m_sources.begin(); it != m_sources.end(); ++it) {
        _EVENT_SOURCE_CREATOR* record = 0;
        // Unknown names are skipped here and in the destructor, so both count the same sources
        // while the registry keeps its names.
        if (!getEventSourceCreator((*it).first, record)) continue;
        if (record->referenceCount == 0) record->instance = record->creator->createPtr();
        ++record->referenceCount;
    }
}

EventBroker::~EventBroker() {
    RegistryLock lock(brokerMutex());
    for (EventSourceSelection::const_iterator it = m_sources.begin(); it != m_sources.end(); ++it) {
        _EVENT_SOURCE_CREATOR* record = 0;
        if (!getEventSourceCreator((*it).first, record)) continue;
        DeviceEventSource* source = dynamic_cast<DeviceEventSource*>(record->instance);
        if (source != 0) {
            for (Common::list<_BROKERED_DEVICE_SUBSCRIBER_PAIR, Common::DefaultAllocator>::iterator pair =
                     m_brokered.begin();
                 pair != m_brokered.end(); ++pair)
                if (source->supportsEventsFor((*pair).device))
                    source->UnregisterForEvents((*pair).device, (*pair).subscriber);
        }
        // Unsubscribing comes first because the source may be deleted here. With two brokers on
        // one source, the first to go takes the count from 2 to 1 and the instance stays; the
        // second takes it to 0 and deletes it.
        if (--record->referenceCount == 0) {
            delete record->instance;
            record->instance = 0;
        }
    }
}

bool EventBroker::supportsEventsFor(Common::shared_ptr<Device> device) const {
    RegistryLock lock(brokerMutex());
    for (EventSourceSelection::const_iterator it = m_sources.begin(); it != m_sources.end(); ++it) {
        DeviceEventSource* source = deviceSourceNamed((*it).first);
        if (source != 0 && source->supportsEventsFor(device)) return true;
    }
    return false;
}

void EventBroker::RegisterForEvents(Common::shared_ptr<Device> device, Common::shared_ptr<EventSubscriber> subscriber,
                                    Common::shared_ptr<EventFilterPredicate> predicate) {
    RegistryLock lock(brokerMutex());
    for (EventSourceSelection::iterator it = m_sources.begin(); it != m_sources.end(); ++it) {
        DeviceEventSource* source = deviceSourceNamed((*it).first);
        if (source == 0 || !source->supportsEventsFor(device)) continue;
        _BROKERED_DEVICE_SUBSCRIBER_PAIR pair;
        pair.device = device;
        pair.subscriber = subscriber;
        // One pair is stored per supporting source, so with two such sources the same pair is held
        // twice.
        m_brokered.push_back(pair);
        source->RegisterForEvents((*it).second, device, subscriber, predicate);
    }
}

}  // namespace Core
