/*
 * Turns library callbacks into device events for the subscribers of one device. The callback
 * merely raises a flag; the thread polls that flag, re-enumerates its private snapshot and reports
 * how it differs from the state before. Two locks divide the work: imCallbackMutex covers the
 * flag, and subscriberIMSourceMutex covers the run flag, the tolerance and the subscriber list.
 */
#include "storage/imeventthread.h"

#include "common/synchronizationtime.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "io/infomgr_cache_entries.h"
#include "storage/eventsourceinfomanager.h"

using namespace Interface::KELMMod;

namespace {

typedef Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> Lock;

// The library's two kinds of event, asked for and cancelled in this order.
const uint32_t kEventKinds[] = {1, 2};
const unsigned int kWaitMilliseconds = 100;

}  // namespace

// The context is the thread body's address given at registration, so the body must stay alive
// until the registration is cancelled.
void IMEventCallBack(unsigned long, void*, unsigned long, unsigned long context) {
    reinterpret_cast<IMEventThread*>(context)->RecievedIMEvent();
}

IMEventThread::IMEventThread(Common::shared_ptr<bool> run, unsigned int* delayTolerance,
                             Common::shared_ptr<Core::Device> device,
                             Common::shared_ptr<EventSourceManager::SubscriberList> subscribers)
    : m_run(run),
      m_delayTolerance(delayTolerance),
      m_device(device),
      m_subscribers(subscribers),
      m_eventReceived(false),
      m_deviceIsModRoot(device->getValueFor(Device::ATTR_NAME_TYPE) == ModRoot::ATTR_VALUE_TYPE_MOD_ROOT) {}

IMEventThread::~IMEventThread() {}

// Takes only the callback lock, so the library's thread is not held up while an event is being
// processed under the source lock.
void IMEventThread::RecievedIMEvent() {
    Lock lock(imCallbackMutex());
    m_eventReceived = true;
}

bool IMEventThread::running() const {
    Lock lock(subscriberIMSourceMutex());
    return *m_run;
}

// The mod root has no parent by nature, so a missing parent means removal only for other devices.
bool IMEventThread::removedFromTree() const { return !m_device->hasParent() && !m_deviceIsModRoot; }

bool IMEventThread::eventPending() const {
    Lock lock(imCallbackMutex());
    return m_eventReceived;
}

void IMEventThread::takeEvent() {
    Lock lock(imCallbackMutex());
    m_eventReceived = false;
}

// Pointers travel at their own width in the record; its size word is the record's size.
void IMEventThread::tellLibrary(uint32_t setCode, uint32_t periodSeconds) {
    // Each kind needs its own call. The record and its size are rebuilt for each one, as the
    // library is given the size by address.
    for (uint32_t kind : kEventKinds) {
        _INFOMGR_EVENT_REGISTRATION record{kind, periodSeconds, IMEventCallBack, this};
        uint32_t size = sizeof(record);
        InfoMgrSetObjectInfo2(0, setCode, 0, &record, &size);
    }
}

void IMEventThread::processEvent(const Common::shared_ptr<Core::Device>& snapshot) {
    Lock lock(subscriberIMSourceMutex());
    // Cleared before the copy is read again, so a callback that arrives meanwhile starts the
    // next round instead of being lost.
    takeEvent();
    // The snapshot is refreshed in place, so the old state must be cloned first to have something
    // to compare with. The refreshed snapshot then serves as the base for the next round.
    Common::shared_ptr<Core::Device> before = cloneFor(snapshot);
    const Core::ReenumeratePredicate everything;
    snapshot->Reenumerate(everything);
    // The source lock is still held, so no subscriber can be added or removed during this walk.
    for (EventSourceManager::SubscriberList::iterator it = m_subscribers->begin(); it != m_subscribers->end(); ++it)
        GenerateEventDeltasTo(*(*it).subscriber, before, snapshot);
}

void IMEventThread::operator()() {
    unsigned int tolerance = 0;
    // The copy's top owns the snapshot below it, so it is kept for the whole run.
    Common::shared_ptr<Core::Device> copy;
    Common::shared_ptr<Core::Device> snapshot;
    {
        Lock lock(subscriberIMSourceMutex());
        tolerance = *m_delayTolerance;
        // The whole tree is copied from the mod root down, and the subscribed device is then found
        // again in the copy by its unique id. If either search finds nothing, the snapshot stays
        // empty and the event loop does not run.
        Core::DeviceFinder up(m_device);
        up.AddAttribute(Core::Attribute(Device::ATTR_NAME_TYPE, ModRoot::ATTR_VALUE_TYPE_MOD_ROOT));
        Common::shared_ptr<Core::Device> root = up.find(Core::DeviceFinder::UP);
        if (root.get() != 0) copy = cloneFor(root);
        if (copy.get() != 0) {
            Core::DeviceFinder inCopy(copy);
            inCopy.AddAttribute(Core::Attribute(
                Device::ATTR_NAME_UNIQUE_ID, Core::AttributeValue(m_device->getValueFor(Device::ATTR_NAME_UNIQUE_ID))));
            snapshot = inCopy.find(Core::DeviceFinder::DOWN);
        }
    }
    // The tolerance is in milliseconds and the library's period in seconds; the division drops the
    // rest, so 2500 becomes 2 and 999 becomes 0.
    tellLibrary(InfoMgr::kSetRegisterEvents, tolerance / 1000);
    while (snapshot.get() != 0 && running() && !removedFromTree()) {
        while (running() && !eventPending()) Common::Synchronization::Sleep(kWaitMilliseconds);
        // The wait also ends on a stop request, or the device may have left the tree meanwhile.
        // The outer condition then ends the loop without processing an event.
        if (!running() || removedFromTree()) continue;
        processEvent(snapshot);
    }
    // Reached on every normal way out of the loop, so the library stops calling back into this
    // object before the thread ends.
    tellLibrary(InfoMgr::kSetUnregisterEvents, 0);
}
