/*
 * Wraps POSIX mutexes for the threads of one process and a named semaphore for locks between
 * processes. The named lock keeps its own state beside the set id: a successful capture or wait
 * records a hold, and only a recorded hold is given back, at the latest by the destructor.
 */
#include "common/synchronizationmutex.h"

#include "common/ossync.h"

namespace Common {
namespace Synchronization {

ProcessMutex::ProcessMutex() : m_mutex(new pthread_mutex_t) { pthread_mutex_init(m_mutex, nullptr); }

ProcessMutex::~ProcessMutex() {
    pthread_mutex_destroy(m_mutex);
    delete m_mutex;
}

void ProcessMutex::Lock() { pthread_mutex_lock(m_mutex); }

void ProcessMutex::Unlock() { pthread_mutex_unlock(m_mutex); }

RecursiveProcessMutex::RecursiveProcessMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

RecursiveProcessMutex::~RecursiveProcessMutex() { pthread_mutex_destroy(&m_mutex); }

void RecursiveProcessMutex::Lock() { pthread_mutex_lock(&m_mutex); }

// An unlock by a thread that holds no hold is refused by the system and changes nothing.
void RecursiveProcessMutex::Unlock() { pthread_mutex_unlock(&m_mutex); }

Mutex::Mutex(const Common::string& name) : m_state(MUTEX_RELEASED), m_name(name), m_handle(new OSMutexHandle(0)) {}

Mutex::~Mutex() {
    release();
    delete m_handle;
}

Mutex::EnMutexState Mutex::eMutexState() const { return m_state; }

bool Mutex::capture() {
    if (m_state == MUTEX_HELD) return true;
    m_state = captureMutex(m_name, m_handle) ? MUTEX_HELD : MUTEX_BUSY;
    return m_state == MUTEX_HELD;
}

bool Mutex::release() {
    // A busy object has a set id too, and ReleaseOSMutex ends a hold whoever made it; without the
    // state test this would free another holder's lock.
    if (m_state == MUTEX_HELD && releaseMutex(m_handle)) {
        *m_handle = 0;
        m_state = MUTEX_RELEASED;
    }
    return m_state == MUTEX_RELEASED;
}

void Mutex::Wait() {
    // A hold of this object is given up first, since the semaphore does not know its holder and
    // the wait below would block on it.
    release();
    int id = GetOSMutex(m_name.c_str());
    if (TakeOSMutexWaiting(id)) {
        *m_handle = id;
        m_state = MUTEX_HELD;
    }
}

bool Mutex::captureMutex(const Common::string& name, OSMutexHandle* handle) {
    bool busy = true;
    *handle = CreateOSMutex(name.c_str(), busy);
    return !busy;
}

bool Mutex::releaseMutex(const OSMutexHandle* handle) { return ReleaseOSMutex(static_cast<int>(*handle)) > 0; }

}  // namespace Synchronization
}  // namespace Common
