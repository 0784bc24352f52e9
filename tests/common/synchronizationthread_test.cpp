/*
 * Checks when Thread and ThreadGroup run, join, detach and delete. Gate holds a body at a known
 * point: the test waits for it to start, does the step in question, then opens the gate and looks
 * at the finished count. Counter serves where only the number of runs matters. Bodies are passed
 * by reference and declared before their threads, so they are still there while the threads run.
 */
#include "common/synchronizationthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using Common::Synchronization::Thread;
using Common::Synchronization::Threadable;
using Common::Synchronization::ThreadGroup;

namespace {

// A body that runs until it is released, and counts its runs.
class Gate : public Threadable {
public:
    void operator()() override {
        std::unique_lock<std::mutex> guard(m_mutex);
        ++m_started;
        m_changed.notify_all();
        // Waiting gives up the mutex, so several threads can stand in the body at once, as
        // awaitStarted(2) needs. The gate never closes again, so one open() frees them all.
        m_changed.wait(guard, [this] { return m_open; });
        ++m_finished;
        m_changed.notify_all();
    }
    void open() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool awaitStarted(int count) {
        std::unique_lock<std::mutex> guard(m_mutex);
        // The time limit turns a thread that never starts into a failed check instead of a hang.
        return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_started >= count; });
    }
    bool awaitFinished(int count) {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_finished >= count; });
    }
    int finished() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_finished;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    int m_finished = 0;
    bool m_open = false;
};

class Counter : public Threadable {
public:
    void operator()() override { ++m_runs; }
    // Atomic because two threads may run the same body at the same time.
    std::atomic<int> m_runs{0};
};

TEST(ThreadTest, RunsTheBodyOnceAndJoinWaitsForIt) {
    Gate gate;
    Thread thread(gate);
    ASSERT_TRUE(gate.awaitStarted(1)) << "running when the constructor returns";
    EXPECT_EQ(0, gate.finished());
    gate.open();
    thread.Join();
    EXPECT_EQ(1, gate.finished()) << "Join returned before the body ended";
    // A second join has to return and must not run the body again.
    thread.Join();
    EXPECT_EQ(1, gate.finished());
}

TEST(ThreadTest, EqualsItselfOnlyWhileJoinable) {
    Counter body;
    Thread first(body);
    Thread second(body);
    EXPECT_TRUE(first == first);
    EXPECT_FALSE(first == second);
    first.Join();
    // Once joined, a thread no longer equals even itself, so a false result does not prove that
    // two threads differ.
    EXPECT_FALSE(first == first);
    EXPECT_FALSE(second == first);
    second.Join();
    EXPECT_EQ(2, body.m_runs.load());
}

TEST(ThreadTest, DestroyingAnUnjoinedThreadLetsItRunOn) {
    Gate gate;
    {
        Thread thread(gate);
        // The body is now inside the gate, so the thread object is destroyed while its thread is
        // still running.
        ASSERT_TRUE(gate.awaitStarted(1));
    }
    gate.open();
    EXPECT_TRUE(gate.awaitFinished(1));
}

TEST(ThreadGroupTest, AddingAMemberAgainMovesItToTheEnd) {
    Counter body;
    ThreadGroup group;
    Thread* first = new Thread(body);
    Thread* second = new Thread(body);
    group.Add(first);
    group.Add(second);
    // The order is now second, first, with each listed once.
    group.Add(first);
    group.JoinAll();
    EXPECT_EQ(2, body.m_runs.load());
    // A member listed twice would be deleted twice by the group.
}

TEST(ThreadGroupTest, RemoveForgetsWithoutDeleting) {
    Counter body;
    Thread kept(body);
    {
        ThreadGroup group;
        // This thread lives on the stack, while the group deletes its members, so it must be
        // removed before the group is destroyed.
        group.Add(&kept);
        group.Remove(&kept);
    }
    EXPECT_TRUE(kept == kept) << "the group deleted or joined a removed thread";
    kept.Join();
}

TEST(ThreadGroupTest, JoinAllWaitsForEveryMember) {
    Gate gate;
    ThreadGroup group;
    group.JoinAll();  // empty: returns at once
    group.Add(new Thread(gate));
    group.Add(new Thread(gate));
    ASSERT_TRUE(gate.awaitStarted(2));
    gate.open();
    group.JoinAll();
    EXPECT_EQ(2, gate.finished());
}

TEST(ThreadGroupTest, DestructorDetachesAndDeletesUnjoinedThreads) {
    Gate gate;
    {
        ThreadGroup group;
        group.Add(new Thread(gate));
        group.Add(new Thread(gate));
        ASSERT_TRUE(gate.awaitStarted(2));
    }
    // The gate opens only after the group is gone; a group destructor that joined its threads
    // would never get here.
    gate.open();
    EXPECT_TRUE(gate.awaitFinished(2));
}

}  // namespace
