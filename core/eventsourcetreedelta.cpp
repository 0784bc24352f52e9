/*
 * Runs one poller thread per subscribed device, shared by that device's subscribers. Registering
 * joins an existing record or launches a poller; unregistering the last subscriber stops it. The
 * source lock covers the records and the poll interval, which the pollers read through a pointer
 * into the source, so the source must outlive them.
 */
#include "core/eventsourcetreedelta.h"

#include "common/conversion.h"
#include "core/eventpollerthread.h"
#include "core/kelmmod.h"

namespace {

typedef Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> SourceLock;

// Stands for an interval that no subscription has set yet.
const unsigned int kIntervalNotSet = 300001;

}  // namespace

Common::Synchronization::RecursiveProcessMutex& subscriberSourceMutex() {
    static Common::Synchronization::RecursiveProcessMutex mutex;
    return mutex;
}

EventSourceKELMModTreeDelta::EventSourceKELMModTreeDelta() : m_pollInterval(kIntervalNotSet) {}

EventSourceKELMModTreeDelta::~EventSourceKELMModTreeDelta() {}

bool EventSourceKELMModTreeDelta::supportsEventsFor(Common::shared_ptr<Core::Device> device) const {
    SourceLock lock(subscriberSourceMutex());
    if (device.get() == 0) return false;
    return device->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) ==
           Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
}

void EventSourceKELMModTreeDelta::RegisterForEvents(
    Core::EventSourceParameters& parameters, Common::shared_ptr<Core::Device> device,
    Common::shared_ptr<Core::EventSubscriber> subscriber,
    Common::shared_ptr<Core::EventBroker::EventFilterPredicate> predicate) {
    SourceLock lock(subscriberSourceMutex());
    unsigned int interval = 0;
    Conversion::toNumber(
        interval, Common::string(parameters[Interface::KELMMod::EventSourceTreeDelta::ATTR_NAME_POLL_INTERVAL_DELAY]));
    // The first subscription sets the interval, and later a smaller nonzero one replaces it: 5000,
    // then 2000, then 8000 ends at 2000.
    if ((interval != 0 && interval < m_pollInterval) || m_pollInterval == kIntervalNotSet) m_pollInterval = interval;

    EventSourceManager::_SUBSCRIBER_AND_PREDICATE entry;
    entry.subscriber = subscriber;
    entry.predicate = predicate;
    if (m_subscriptions.joinRecord(*device, entry)) return;
    EventSourceManager::_DEVICE_AND_SUBSCRIBER record = EventSourceManager::newRecord(device, entry);
    // The new thread begins by taking the source lock held here, so it starts work only after its
    // record is listed.
    m_subscriptions.launch(record, new EventPollerThread(record.run, &m_pollInterval, device, record.subscribers));
}

// Must not be called with the source lock held, as it is while an event is delivered: the mutex is
// recursive, so leaving the inner scope would not free it for the poller being joined.
void EventSourceKELMModTreeDelta::UnregisterForEvents(Common::shared_ptr<Core::Device> device,
                                                      Common::shared_ptr<Core::EventSubscriber> subscriber) {
    EventSourceManager::_DEVICE_AND_SUBSCRIBER ending;
    {
        SourceLock lock(subscriberSourceMutex());
        if (!m_subscriptions.dropSubscriber(*device, subscriber.get(), ending)) return;
    }
    // The poller may be waiting for the source lock, so it is joined only
    // after that lock is given up.
    EventSourceManager::finish(ending);
}
