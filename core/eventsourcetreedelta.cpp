#include "core/eventsourcetreedelta.h"

#include "common/conversion.h"
#include "core/eventpollerthread.h"
#include "core/kelmmod.h"

namespace {

typedef Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> SourceLock;

// Stands for an interval that no subscription has set yet.
const unsigned int kIntervalNotSet = 300001;

EventSourceManager::RecordList::iterator recordFor(EventSourceManager& records, const Core::Device& device) {
    EventSourceManager::RecordList::iterator it = records.begin();
    for (; it != records.end(); ++it)
        if (*(*it).device == device) break;
    return it;
}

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
    if ((interval != 0 && interval < m_pollInterval) || m_pollInterval == kIntervalNotSet) m_pollInterval = interval;

    EventSourceManager::_SUBSCRIBER_AND_PREDICATE entry;
    entry.subscriber = subscriber;
    entry.predicate = predicate;
    EventSourceManager::RecordList::iterator existing = recordFor(m_subscriptions, *device);
    if (existing != m_subscriptions.end()) {
        (*existing).subscribers->push_back(entry);
        return;
    }
    EventSourceManager::_DEVICE_AND_SUBSCRIBER record;
    record.run = Common::shared_ptr<bool>(new bool(true));
    record.device = device;
    record.subscribers =
        Common::shared_ptr<EventSourceManager::SubscriberList>(new EventSourceManager::SubscriberList());
    record.subscribers->push_back(entry);
    EventPollerThread* poller = new EventPollerThread(record.run, &m_pollInterval, device, record.subscribers);
    record.poller = poller;
    record.thread = new Common::Synchronization::Thread(*poller);
    m_subscriptions.Add(record);
}

void EventSourceKELMModTreeDelta::UnregisterForEvents(Common::shared_ptr<Core::Device> device,
                                                      Common::shared_ptr<Core::EventSubscriber> subscriber) {
    EventSourceManager::_DEVICE_AND_SUBSCRIBER ending;
    {
        SourceLock lock(subscriberSourceMutex());
        EventSourceManager::RecordList::iterator record = recordFor(m_subscriptions, *device);
        if (record == m_subscriptions.end()) return;
        EventSourceManager::SubscriberList& subscribers = *(*record).subscribers;
        EventSourceManager::SubscriberList::iterator it = subscribers.begin();
        while (it != subscribers.end()) {
            if ((*it).subscriber.get() == subscriber.get()) {
                subscribers.erase(it);
                it = subscribers.begin();
            } else {
                ++it;
            }
        }
        if (!subscribers.empty()) return;
        *(*record).run = false;
        ending = *record;
        m_subscriptions.Erase(record);
    }
    // The poller may be waiting for the source lock, so it is joined only
    // after that lock is given up.
    ending.thread->Join();
    delete ending.thread;
    delete ending.poller;
}
