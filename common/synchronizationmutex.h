// In-process locks: plain and recursive mutexes and the scoped lock.
#pragma once

#include <pthread.h>

#include "common/ctlstring.h"
#include "common/localstaticallocator.h"

namespace Common {
namespace Synchronization {

// Plain, non-recursive lock of one process: a second Lock() from the holder
// blocks it.
class ProcessMutex : private Common::NonCopyable {
public:
    ProcessMutex();
    ~ProcessMutex() override;

    void Lock();
    void Unlock();

private:
    pthread_mutex_t* m_mutex;
};

// Lock that its owner may take again; it is free after the owner's last
// Unlock(). An Unlock() by another thread, or of a free lock, changes nothing
// that a later Lock() sees.
class RecursiveProcessMutex : private Common::NonCopyable {
public:
    RecursiveProcessMutex();
    ~RecursiveProcessMutex() override;

    void Lock();
    void Unlock();

private:
    // The system's recursive kind: it counts its owner's holds, and refuses an unlock by a thread
    // that holds none. One lock call per Lock(), the device tree's most frequent call.
    pthread_mutex_t m_mutex;
};

// Holds a lock for the lifetime of the guard.
template <class M>
class ScopedMutexLock : private Common::NonCopyable {
public:
    explicit ScopedMutexLock(M& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~ScopedMutexLock() override { m_mutex.Unlock(); }

private:
    M& m_mutex;
};

// One named lock shared between processes, and whether this object holds it.
// The constructor makes no system call; capture() never waits.
class Mutex : private Common::NonCopyable {
public:
    enum EnMutexState { MUTEX_HELD = 0, MUTEX_BUSY = 1, MUTEX_RELEASED = 2 };

    class OSMutexHandle {
    public:
        explicit OSMutexHandle(int id) : m_id(id) {}
        OSMutexHandle& operator=(const int& id) {
            m_id = id;
            return *this;
        }
        operator int() const { return m_id; }

    private:
        int m_id;
    };

    explicit Mutex(const Common::string& name);
    ~Mutex() override;

    EnMutexState eMutexState() const;
    // True when this object holds the lock afterwards.
    bool capture();
    // True when this object does not hold the lock afterwards; false for a
    // busy object. Safe in a signal handler: one semop and two field writes.
    bool release();
    // Waits until the named lock is free and takes it (state held).
    void Wait();

private:
    bool captureMutex(const Common::string& name, OSMutexHandle* handle);
    bool releaseMutex(const OSMutexHandle* handle);

    EnMutexState m_state;
    Common::string m_name;
    OSMutexHandle* m_handle;
};

}  // namespace Synchronization
}  // namespace Common
