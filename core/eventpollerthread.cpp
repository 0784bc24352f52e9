#include "core/eventpollerthread.h"

#include <ctime>

#include "common/synchronizationtime.h"
#include "core/devicefinder.h"
#include "core/eventsourcetreedelta.h"
#include "core/kelmmod.h"

using namespace Interface::KELMMod;

namespace {

typedef Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> SourceLock;

unsigned long long nowSeconds() { return static_cast<unsigned long long>(std::time(0)); }

}  // namespace

EventPollerThread::EventPollerThread(Common::shared_ptr<bool> run, unsigned int* pollInterval,
                                     Common::shared_ptr<Core::Device> device,
                                     Common::shared_ptr<EventSourceManager::SubscriberList> subscribers)
    : m_run(run),
      m_pollInterval(pollInterval),
      m_device(device),
      m_subscribers(subscribers),
      m_deviceIsModRoot(device->getValueFor(Device::ATTR_NAME_TYPE) == ModRoot::ATTR_VALUE_TYPE_MOD_ROOT) {}

EventPollerThread::~EventPollerThread() {}

// The live tree's texts share counted buffers, so the poller does not read
// them outside the source lock; the flag and the interval are written under it.
bool EventPollerThread::detached() const { return !m_device->hasParent() && !m_deviceIsModRoot; }

bool EventPollerThread::running() const {
    SourceLock lock(subscriberSourceMutex());
    return *m_run;
}

unsigned int EventPollerThread::interval() const {
    SourceLock lock(subscriberSourceMutex());
    return *m_pollInterval;
}

void EventPollerThread::operator()() {
    // The copy's top owns the snapshot below it, so it is kept for the whole run.
    Common::shared_ptr<Core::Device> copy;
    Common::shared_ptr<Core::Device> snapshot;
    {
        SourceLock lock(subscriberSourceMutex());
        // The source serves only the mod root, the top of its own tree. It is
        // copied through the pointer held here: the client's thread may copy
        // the same shared pointer meanwhile, and the counts are not atomic.
        copy = m_device->clone();
        if (copy.get() == 0) return;
        Core::DeviceFinder inCopy(copy);
        inCopy.AddAttribute(Core::Attribute(Device::ATTR_NAME_UNIQUE_ID,
                                            Core::AttributeValue(m_device->getValueFor(Device::ATTR_NAME_UNIQUE_ID))));
        snapshot = inCopy.find(Core::DeviceFinder::DOWN);
        if (snapshot.get() == 0) return;  // nothing in the copy to compare against
    }
    while (running()) {
        if (detached()) break;
        const unsigned long long start = nowSeconds();
        unsigned long long now = start;
        const unsigned int period = interval();
        while (running() && static_cast<unsigned int>((now - start) * 1000) < period) {
            Common::Synchronization::Sleep(100);
            now = nowSeconds();
        }
        if (!running() || detached()) continue;
        SourceLock lock(subscriberSourceMutex());
        Common::shared_ptr<Core::Device> old = cloneFor(snapshot);
        Core::ReenumeratePredicate everything;
        snapshot->Reenumerate(everything);
        for (EventSourceManager::SubscriberList::iterator it = m_subscribers->begin(); it != m_subscribers->end(); ++it)
            GenerateEventDeltasTo(*(*it).subscriber, old, snapshot);
    }
}
