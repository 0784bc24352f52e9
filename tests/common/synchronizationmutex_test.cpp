/*
 * Checks that each lock keeps a second thread out until its owner has fully let go. A test takes
 * the lock, starts a LockAttempt on it, and asks the attempt whether it is blocked or has got
 * through. The attempt reports through its own mutex and condition, apart from the lock under
 * test, and keeps the lock until it is destroyed.
 */
#include "common/synchronizationmutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using Common::Synchronization::ProcessMutex;
using Common::Synchronization::RecursiveProcessMutex;
using Common::Synchronization::ScopedMutexLock;

namespace {

// A passing stillBlocked() costs this whole window, while kBound is only a ceiling: acquired()
// returns as soon as the lock is taken.
const auto kBlockedWindow = std::chrono::milliseconds(150);
const auto kBound = std::chrono::seconds(20);

// Another thread that takes the lock and holds it until the attempt ends.
template <class M>
class LockAttempt {
public:
    explicit LockAttempt(M& lock)
        : m_thread([this, &lock] {
              lock.Lock();
              // Taken only after Lock() returns, so a thread stuck on the tested lock never keeps
              // acquiredWithin() from reading the flag.
              std::unique_lock<std::mutex> guard(m_mutex);
              m_acquired = true;
              m_changed.notify_all();
              m_changed.wait(guard, [this] { return m_done; });
              guard.unlock();
              lock.Unlock();
          }) {}
    // The join ends only once the thread has got the lock and given it back, so the test must have
    // freed the lock before this runs.
    ~LockAttempt() {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // True once the thread holds the lock; waits no longer than the window.
    bool acquiredWithin(std::chrono::milliseconds window) {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_changed.wait_for(guard, window, [this] { return m_acquired; });
    }
    bool acquired() { return acquiredWithin(std::chrono::duration_cast<std::chrono::milliseconds>(kBound)); }
    bool stillBlocked() { return !acquiredWithin(kBlockedWindow); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_acquired = false;
    bool m_done = false;
    // Declared last because members are built in declaration order and the thread uses the others
    // as soon as it starts.
    std::thread m_thread;
};

TEST(RecursiveProcessMutexTest, OtherThreadWaitsForTheOwnersLastUnlock) {
    RecursiveProcessMutex lock;
    lock.Lock();
    lock.Lock();
    lock.Lock();
    LockAttempt<RecursiveProcessMutex> other(lock);
    EXPECT_TRUE(other.stillBlocked());
    lock.Unlock();
    EXPECT_TRUE(other.stillBlocked());
    lock.Unlock();
    EXPECT_TRUE(other.stillBlocked());
    lock.Unlock();
    EXPECT_TRUE(other.acquired());
}

TEST(RecursiveProcessMutexTest, UnlockByAnotherThreadChangesNothing) {
    RecursiveProcessMutex lock;
    lock.Lock();
    // Joined at once, so the foreign unlock is over before the attempt below begins.
    std::thread([&] { lock.Unlock(); }).join();
    LockAttempt<RecursiveProcessMutex> other(lock);
    EXPECT_TRUE(other.stillBlocked()) << "the owner still holds the lock";
    lock.Unlock();
    EXPECT_TRUE(other.acquired());
}

TEST(RecursiveProcessMutexTest, UnlockOfAFreeLockIsHarmless) {
    RecursiveProcessMutex lock;
    lock.Unlock();
    lock.Unlock();
    lock.Lock();
    {
        // The block ends this attempt, and with it its hold on the lock, before `later` tries.
        LockAttempt<RecursiveProcessMutex> held(lock);
        EXPECT_TRUE(held.stillBlocked());
        lock.Unlock();
        EXPECT_TRUE(held.acquired()) << "one unlock frees one lock";
    }
    LockAttempt<RecursiveProcessMutex> later(lock);
    EXPECT_TRUE(later.acquired());
}

TEST(ScopedMutexLockTest, HoldsForTheScopeAlsoWhenLeftByAnException) {
    RecursiveProcessMutex lock;
    // Declared outside the try block so it survives the unwinding, and after `lock` so it is
    // destroyed before it.
    std::unique_ptr<LockAttempt<RecursiveProcessMutex>> other;
    try {
        ScopedMutexLock<RecursiveProcessMutex> outer(lock);
        ScopedMutexLock<RecursiveProcessMutex> nested(lock);
        other.reset(new LockAttempt<RecursiveProcessMutex>(lock));
        EXPECT_TRUE(other->stillBlocked());
        // Unwinding destroys `nested` and then `outer`, which takes the depth from 2 to 0.
        throw std::runtime_error("leave the scope");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->acquired());
}

TEST(ProcessMutexTest, ExcludesAnotherThreadUntilUnlocked) {
    ProcessMutex lock;
    lock.Lock();
    LockAttempt<ProcessMutex> other(lock);
    EXPECT_TRUE(other.stillBlocked());
    lock.Unlock();
    EXPECT_TRUE(other.acquired());
}

}  // namespace
