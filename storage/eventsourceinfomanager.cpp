/*
 * Keeps one event thread for each subscribed device and lets further subscribers of that device
 * share it. Registration joins an existing record or launches an IMEventThread that shares the new
 * record's run flag and subscriber list; unregistration takes the subscriber out and finishes a
 * record that has ended. Both work on the subscriptions and the tolerance under
 * subscriberIMSourceMutex.
 */
#include "storage/eventsourceinfomanager.h"

#include "common/conversion.h"
#include "schema/modroot.h"
#include "schema/storagemodnames.h"
#include "storage/imeventthread.h"

namespace {

typedef Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> SourceLock;

// Stands for a tolerance that no registration has set yet.
const unsigned int kToleranceNotSet = 300001;

}  // namespace

Common::Synchronization::RecursiveProcessMutex& subscriberIMSourceMutex() {
    // A function-local static is built on first use, so the mutex is ready even for a caller that
    // runs during static initialization.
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
    // Registrations of 5000, 8000 and 2000 leave 5000, 5000 and 2000 in turn. A first registration
    // of 0 is stored too, and no later one can go below it.
    if (m_delayTolerance == kToleranceNotSet || (tolerance != 0 && tolerance < m_delayTolerance))
        m_delayTolerance = tolerance;

    EventSourceManager::_SUBSCRIBER_AND_PREDICATE entry;
    entry.subscriber = subscriber;
    entry.predicate = predicate;
    if (m_subscriptions.joinRecord(*device, entry)) return;
    EventSourceManager::_DEVICE_AND_SUBSCRIBER record = EventSourceManager::newRecord(device, entry);
    // The thread receives the address of the tolerance, so this object must outlive that thread's
    // start-up. The thread reads the value under the source lock, which is held here until
    // registration is complete.
    m_subscriptions.launch(record, new IMEventThread(record.run, &m_delayTolerance, device, record.subscribers));
}

void EventSourceInfoManager::UnregisterForEvents(Common::shared_ptr<Core::Device> device,
                                                 Common::shared_ptr<Core::EventSubscriber> subscriber) {
    EventSourceManager::_DEVICE_AND_SUBSCRIBER ending;
    {
        SourceLock lock(subscriberIMSourceMutex());
        // When no record has ended there is no thread to stop, and the call is done.
        if (!m_subscriptions.dropSubscriber(*device, subscriber.get(), ending)) return;
    }
    // The thread may be waiting for the source lock to process an event, so it is joined only
    // after that lock is given up.
    EventSourceManager::finish(ending);
}

unsigned int EventSourceInfoManager::delayTolerance() const {
    SourceLock lock(subscriberIMSourceMutex());
    return m_delayTolerance;
}
