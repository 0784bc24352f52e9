/*
 * Starts a POSIX thread that calls a body object by way of a plain function, and keeps its id on
 * the heap; a null id means there is nothing left to join or detach. The group deletes its threads
 * without waiting, so JoinAll must come first when their bodies have to finish.
 */
#include "common/synchronizationthread.h"

namespace Common {
namespace Synchronization {

extern "C" void* thread_proxy(void* argument) {
    (*static_cast<Threadable*>(argument))();
    return nullptr;
}

Thread::Thread(Threadable& body) : m_id(new pthread_t) {
    // Without a thread there is nothing to join or detach later.
    if (pthread_create(m_id, nullptr, thread_proxy, &body) != 0) {
        delete m_id;
        m_id = nullptr;
    }
}

Thread::~Thread() {
    if (m_id) {
        pthread_detach(*m_id);
        delete m_id;
    }
}

void Thread::Join() {
    if (m_id) {
        pthread_join(*m_id, nullptr);
        delete m_id;
        // Cleared so that the destructor does not detach a thread already joined.
        m_id = nullptr;
    }
}

bool Thread::operator==(const Thread& other) const { return m_id && other.m_id && pthread_equal(*m_id, *other.m_id); }

ThreadGroup::ThreadGroup() {}

ThreadGroup::~ThreadGroup() {
    while (!m_threads.empty()) {
        delete *m_threads.begin();
        m_threads.pop_front();
    }
}

void ThreadGroup::Add(Thread* thread) {
    Remove(thread);
    m_threads.push_back(thread);
}

void ThreadGroup::Remove(Thread* thread) {
    Common::list<Thread*>::iterator it = m_threads.begin();
    while (it != m_threads.end()) {
        // Compares system thread ids, not pointers.
        if (**it == *thread)
            it = m_threads.erase(it);
        else
            ++it;
    }
}

void ThreadGroup::JoinAll() {
    for (Common::list<Thread*>::iterator it = m_threads.begin(); it != m_threads.end(); ++it) (*it)->Join();
}

}  // namespace Synchronization
}  // namespace Common
