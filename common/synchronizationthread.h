// Threads: the thread body, one thread and a group of threads.
#pragma once

#include <pthread.h>

#include "common/ctllist.h"

namespace Common {
namespace Synchronization {

// Body of a thread: the thread runs operator()() once and ends.
class Threadable {
public:
    virtual ~Threadable() {}
    virtual void operator()() = 0;
};

extern "C" void* thread_proxy(void* argument);

// A POSIX thread running a Threadable that must outlive it. Destroying a
// thread that was not joined detaches it; it runs on until its body returns.
class Thread {
public:
    explicit Thread(Threadable& body);
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits for the thread to end; later calls do nothing.
    void Join();
    // A joined thread, or one the system refused to create, equals none.
    bool operator==(const Thread& other) const;

private:
    pthread_t* m_id;
};

// Owns the threads added to it: its destructor deletes them.
class ThreadGroup {
public:
    ThreadGroup();
    ~ThreadGroup();

    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Moves a thread already in the group to the end.
    void Add(Thread* thread);
    // Forgets every listed thread equal to this one, deleting none.
    void Remove(Thread* thread);
    void JoinAll();

private:
    Common::list<Thread*> m_threads;
};

}  // namespace Synchronization
}  // namespace Common
