#include "storage/eventsourceinfomanager.h"

#include "common/conversion.h"
#include "schema/modroot.h"
#include "schema/storagemodnames.h"
#include "storage/imeventthread.h"

namespace {

typedef Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> SourceLock;

// Stands for a tolerance that no registration has set yet.
const unsigned int kToleranceNotSet = 300001;

EventSourceManager::RecordList::iterator recordFor(EventSourceManager& records, const Core::Device& device) {
    EventSourceManager::RecordList::iterator it = records.begin();
    for (; it != records.end(); ++it)
        if (*(*it).device == device) break;
    return it;
}

}  // namespace

Common::Synchronization::RecursiveProcessMutex& subscriberIMSourceMutex() {
    static Common::Synchronization::RecursiveProcessMutex mutex;
    return mutex;
}

Common::Synchronization::RecursiveProcessMutex& imCallbackMutex() {
    static Common::Synchronization::RecursiveProcessMutex mutex;
    return mutex;
}

EventSourceInfoManager::EventSourceInfoManager() : m_delayTolerance(kToleranceNotSet) {}

EventSourceInfoManager::~EventSourceInfoManager() {}

bool EventSourceInfoManager::supportsEventsFor(Common::shared_ptr<Core::Device> device) const {
    SourceLock lock(subscriberIMSourceMutex());
    return dynamic_cast<const Schema::ModRoot*>(device.get()) != 0;
}

void EventSourceInfoManager::RegisterForEvents(Core::EventSourceParameters& parameters,
                                               Common::shared_ptr<Core::Device> device,
                                               Common::shared_ptr<Core::EventSubscriber> subscriber,
                                               Common::shared_ptr<Core::EventBroker::EventFilterPredicate> predicate) {
    SourceLock lock(subscriberIMSourceMutex());
    unsigned int tolerance = 0;
    Conversion::toNumber(
        tolerance,
        Common::string(parameters[Interface::StorageMod::EventSourceInfoManager::ATTR_NAME_DELAY_TOLERANCE]));
    if (m_delayTolerance == kToleranceNotSet || (tolerance != 0 && tolerance < m_delayTolerance))
        m_delayTolerance = tolerance;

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
    IMEventThread* body = new IMEventThread(record.run, &m_delayTolerance, device, record.subscribers);
    record.poller = body;
    record.thread = new Common::Synchronization::Thread(*body);
    m_subscriptions.Add(record);
}

void EventSourceInfoManager::UnregisterForEvents(Common::shared_ptr<Core::Device> device,
                                                 Common::shared_ptr<Core::EventSubscriber> subscriber) {
    EventSourceManager::_DEVICE_AND_SUBSCRIBER ending;
    {
        SourceLock lock(subscriberIMSourceMutex());
        EventSourceManager::RecordList::iterator record = recordFor(m_subscriptions, *device);
        if (record == m_subscriptions.end()) return;
        EventSourceManager::SubscriberList& subscribers = *(*record).subscribers;
        EventSourceManager::SubscriberList::iterator it = subscribers.begin();
        while (it != subscribers.end()) {
            if ((*it).subscriber.get() == subscriber.get())
                it = subscribers.erase(it);
            else
                ++it;
        }
        if (!subscribers.empty()) return;
        *(*record).run = false;
        ending = *record;
        m_subscriptions.Erase(record);
    }
    // The thread may be waiting for the source lock to process an event, so it is joined only
    // after that lock is given up.
    ending.thread->Join();
    delete ending.thread;
    delete ending.poller;
}

unsigned int EventSourceInfoManager::delayTolerance() const {
    SourceLock lock(subscriberIMSourceMutex());
    return m_delayTolerance;
}
