// The storage module's event source against the simulated library: its registrations with the
// library, one thread per subscribed root shared by its subscribers, the device events an event
// brings and a stop that never waits on itself. Each case runs in a process of its own.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/eventsourceregistry.h"
#include "core/kelmmod.h"
#include "modules/qrmcommon.h"
#include "storage/defaultreenumeratepredicate.h"
#include "storage/eventsourceinfomanager.h"
#include "tests/common/forkedprocess.h"
#include "tests/support/cache_module_devices.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace sim_eventsource_test {

using namespace HandBuiltTree;
using HandBuiltTree::text;
using Subscriber = Common::shared_ptr<Core::EventSubscriber>;
using Predicate = Common::shared_ptr<Core::EventBroker::EventFilterPredicate>;

// SQL condition for requestLog(). A started event thread logs two matching rows, one of kind 1 and
// one of kind 2, so the tests wait for a count of two before they raise an event.
const char* const kRegister = "call = 'set' AND code = 24579";  // 0x6003
// A stop logs two rows as well, both with a delay of 0. A count of zero therefore tells that the
// shared thread is still running.
const char* const kCancel = "call = 'set' AND code = 24580";    // 0x6004
// The value goes in as text in milliseconds, while the library is asked in whole seconds: "5000"
// shows up in the log as 5.
const char* const kTolerance = "ATTR_NAME_DELAY_TOLERANCE";

// Keeps every event as "qualifier unique-id attribute old>new"; an action may run on the first.
class RecordingSubscriber : public Core::EventSubscriber {
public:
    // Runs on the source's event thread while the test thread waits or reads. An attribute the
    // event lacks becomes empty text but keeps its separators, so a new device ends in two spaces
    // and ">".
    void Receive(const Core::AttributeSource& event) override {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            namespace E = Interface::KELMMod::Event;
            m_events.push_back(text(event.getValueFor(E::ATTR_NAME_EVENT_QUALIFIER)) + " " +
                               text(event.getValueFor(E::ATTR_NAME_UNIQUE_ID)) + " " +
                               text(event.getValueFor(E::ATTR_NAME_ATTR_NAME)) + " " +
                               text(event.getValueFor(E::ATTR_NAME_OLD_VALUE)) + ">" +
                               text(event.getValueFor(E::ATTR_NAME_NEW_VALUE)));
            // Swapping with the empty local takes the action out of the member, so a second event
            // finds nothing to run.
            action.swap(m_onFirstEvent);
            m_arrived.notify_all();
        }
        // Called after m_lock is released, because the action may take long or raise another
        // event, and m_lock can't be locked twice by one thread.
        if (action) action();
    }
    // Searches everything received so far, so an event that came before the call is found too. The
    // whole string must match; the result is false after 20 seconds without it.
    bool waitFor(const std::string& event) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_arrived.wait_for(guard, std::chrono::seconds(20), [&] {
            for (const std::string& e : m_events)
                if (e == event) return true;
            return false;
        });
    }
    // Hands out a copy, which a test can keep and compare with a later one.
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }
    // Takes no lock, so it has to be called before the recorder is subscribed and events can
    // arrive.
    void onFirstEvent(std::function<void()> action) { m_onFirstEvent = action; }

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<std::string> m_events;
    std::function<void()> m_onFirstEvent;
};

// The tests append "old>new" to this prefix, so the trailing space is part of the match.
const char* const kFirmwareChange =
    "ATTR_VALUE_EVENT_QUALIFIER_CHANGED_DEVICE AC:KDXC00001 ATTR_NAME_FIRMWARE_VERSION ";

class SimEventSource : public SimulatedStateFixture {
protected:
    void SetUp() override { useTopologyFile(shippedTopology("default.json")); }

    // Runs the body in a process of its own over a discovered root, with the command cache off
    // so that the copy's reads reach the library.
    void withDiscoveredRoot(const std::function<void(const DevicePtr&)>& body) {
        // The registered operations, the cache policy and any threads live in the child and end
        // with it, so one case can't affect the next.
        EXPECT_EQ(kdxtest::runInChild([&] {
                      QRMCommon::RegisterOperations();
                      CacheModTesting::setPolicy(InfoMgr::kCacheOff, InfoMgr::kCacheOff, InfoMgr::kCacheOff,
                                                 InfoMgr::kCacheOff);
                      Schema::ModRoot rootDevice;
                      DevicePtr root = rootDevice.getDevicePtr();
                      Interface::StorageMod::DefaultReenumeratePredicate predicate(root);
                      root->Reenumerate(predicate);
                      // A failed ASSERT leaves only this lambda, which is enough to keep the body
                      // from running on a root other than the one expected.
                      ASSERT_EQ(unitKeys(root), std::vector<std::string>{"AC:KDXC00001"});
                      body(root);
                  }),
                  0);
    }

    // Changes the simulated state and nothing else. The source reads it again when the test raises
    // a library event afterwards.
    void changeFirmware(const char* firmware) {
        execute(std::string("UPDATE controllers SET firmware = '") + firmware + "' WHERE serial = 'KDXC00001'");
    }

    // The delays the library was asked for, registration by registration, as "kind:seconds".
    std::vector<std::string> registrations(const char* condition) {
        // Keeps the order of the log, which the comparisons rely on: kind 1 comes before kind 2.
        std::vector<std::string> seen;
        for (const LoggedRequest& r : requestLog(condition))
            seen.push_back(std::to_string(r.detail) + ":" + std::to_string(r.unit));
        return seen;
    }

    // A null tolerance leaves the name out. The parameters are local, so whatever the source adds
    // to them is lost to the caller.
    static void subscribe(EventSourceInfoManager& source, const DevicePtr& root, const Subscriber& subscriber,
                          const char* tolerance) {
        Core::EventSourceParameters parameters;
        if (tolerance) parameters[kTolerance] = Core::AttributeValue(tolerance);
        source.RegisterForEvents(parameters, root, subscriber, Predicate());
    }
};

TEST_F(SimEventSource, TheFirstRegistrationSetsTheDelayAndLaterOnesCanOnlyLowerIt) {
    withDiscoveredRoot([&](const DevicePtr& root) {
        EventSourceInfoManager source;
        Subscriber first(new RecordingSubscriber), second(new RecordingSubscriber), third(new RecordingSubscriber);
        subscribe(source, root, first, "5000");
        // The registrations are made on the event thread, possibly after RegisterForEvents has
        // returned, hence the polling.
        EXPECT_TRUE(kdxtest::eventually([&] { return registrations(kRegister).size() == 2; }));
        EXPECT_EQ(registrations(kRegister), (std::vector<std::string>{"1:5", "2:5"}));
        // 2000 is below 5000 and replaces it in the source, yet the library keeps the 5 seconds it
        // was first asked for.
        subscribe(source, root, second, "2000");
        EXPECT_EQ(source.delayTolerance(), 2000u);
        // Zero doesn't count as a lower delay: the tolerance stays at 2000.
        subscribe(source, root, third, "0");
        EXPECT_EQ(source.delayTolerance(), 2000u);
        EXPECT_EQ(registrations(kRegister).size(), 2u) << "the running thread serves the later subscribers";

        for (const Subscriber& s : {first, second}) source.UnregisterForEvents(root, s);
        EXPECT_EQ(registrations(kCancel).size(), 0u) << "one subscriber is left";
        // The last subscriber's removal stops the thread. The log is read without polling, since
        // the cancellations are made before the call returns.
        source.UnregisterForEvents(root, third);
        EXPECT_EQ(registrations(kCancel), (std::vector<std::string>{"1:0", "2:0"}));
    });
}

TEST_F(SimEventSource, WithoutADelayTheToleranceIsZeroAndTheCallersParametersGainTheName) {
    withDiscoveredRoot([&](const DevicePtr& root) {
        EventSourceInfoManager source;
        Subscriber subscriber(new RecordingSubscriber);
        Core::EventSourceParameters parameters;
        source.RegisterForEvents(parameters, root, subscriber, Predicate());
        // Looked up with find first, because operator[] on the next line would add a missing name
        // itself and hide its absence.
        EXPECT_TRUE(parameters.find(kTolerance) != parameters.end());
        EXPECT_EQ(text(Common::string(parameters[kTolerance])), "");
        EXPECT_EQ(source.delayTolerance(), 0u);
        source.UnregisterForEvents(root, subscriber);
        // No wait for the thread to start is needed: even when stopped at once it has made both
        // registrations by the time UnregisterForEvents returns.
        EXPECT_EQ(registrations(kRegister), (std::vector<std::string>{"1:0", "2:0"}));
    });
}

TEST_F(SimEventSource, AToleranceOfJustUnderTwoSecondsAsksForOneSecond) {
    withDiscoveredRoot([&](const DevicePtr& root) {
        EventSourceInfoManager source;
        Subscriber subscriber(new RecordingSubscriber);
        // 1999 milliseconds become 1 second because the remainder is dropped; rounding would give
        // 2.
        subscribe(source, root, subscriber, "1999");
        source.UnregisterForEvents(root, subscriber);
        EXPECT_EQ(registrations(kRegister), (std::vector<std::string>{"1:1", "2:1"}));
    });
}

TEST_F(SimEventSource, OnlyTheModRootTakesSubscriptions) {
    withDiscoveredRoot([&](const DevicePtr& root) {
        EventSourceInfoManager source;
        EXPECT_TRUE(source.supportsEventsFor(root));
        // A controller below the root is refused, as are a storage system and a null pointer in
        // the next checks.
        EXPECT_FALSE(source.supportsEventsFor(childKeyedAs(root, "AC:KDXC00001")));
        EXPECT_FALSE(source.supportsEventsFor(storageSystem("KDXS00E00")));
        EXPECT_FALSE(source.supportsEventsFor(DevicePtr()));
    });
}

TEST_F(SimEventSource, AnEventBringsEverySubscriberTheChangesOfItsCopyAndLeavesTheLiveTreeAlone) {
    withDiscoveredRoot([&](const DevicePtr& root) {
        EventSourceInfoManager source;
        // Raw pointers give access to waitFor and events, which the Subscriber's base type doesn't
        // have. The shared pointers own the recorders.
        RecordingSubscriber* first = new RecordingSubscriber;
        RecordingSubscriber* second = new RecordingSubscriber;
        Subscriber firstPtr(first), secondPtr(second);
        subscribe(source, root, firstPtr, "1000");
        subscribe(source, root, secondPtr, "1000");
        ASSERT_TRUE(kdxtest::eventually([&] { return registrations(kRegister).size() == 2; }));

        changeFirmware("2.60");
        ASSERT_TRUE(raiseLibraryEvent(1));
        const std::string change = std::string(kFirmwareChange) + "2.50>2.60";
        EXPECT_TRUE(first->waitFor(change));
        EXPECT_TRUE(second->waitFor(change));
        EXPECT_TRUE(first->waitFor("ATTR_VALUE_EVENT_QUALIFIER_NEW_DEVICE AC:KDXC00001,LD:0  >"));
        // The live tree still holds the value read by withDiscoveredRoot, although the library now
        // reports 2.60.
        EXPECT_EQ(text(childKeyedAs(root, "AC:KDXC00001")->getValueFor("ATTR_NAME_FIRMWARE_VERSION")), "2.50");

        // The copy was found shallow at start-up, so the first event also brings the devices
        // below the controller as new; the unregistration waits until that event is published.
        source.UnregisterForEvents(root, firstPtr);
        const std::vector<std::string> firstReceived = first->events();
        EXPECT_EQ(registrations(kCancel).size(), 0u);
        changeFirmware("2.70");
        ASSERT_TRUE(raiseLibraryEvent(2));
        // The old value is 2.60, not 2.50: each event is compared with the copy as the previous
        // event left it.
        EXPECT_TRUE(second->waitFor(std::string(kFirmwareChange) + "2.60>2.70"));
        source.UnregisterForEvents(root, secondPtr);
        EXPECT_EQ(registrations(kCancel).size(), 2u);
        // Checked after the thread has stopped, so no late delivery can slip in behind the
        // comparison.
        EXPECT_EQ(first->events(), firstReceived) << "nothing reaches an unregistered subscriber";
    });
}

TEST_F(SimEventSource, AnEventThatArrivesWhileOneIsProcessedIsNotLost) {
    withDiscoveredRoot([&](const DevicePtr& root) {
        EventSourceInfoManager source;
        RecordingSubscriber* recorder = new RecordingSubscriber;
        // The action runs inside Receive on the event thread, so its event is raised before the
        // first one is finished.
        Subscriber subscriber(recorder);
        // While the first event's changes are handed out, the controller changes again.
        recorder->onFirstEvent([&] {
            changeFirmware("2.70");
            raiseLibraryEvent(1);
        });
        subscribe(source, root, subscriber, "1000");
        ASSERT_TRUE(kdxtest::eventually([&] { return registrations(kRegister).size() == 2; }));
        changeFirmware("2.60");
        ASSERT_TRUE(raiseLibraryEvent(1));
        // This change takes one pass that read 2.60 and a later one that read 2.70. Were the
        // second event dropped, no later pass would follow and the wait would run out.
        EXPECT_TRUE(recorder->waitFor(std::string(kFirmwareChange) + "2.60>2.70"));
        source.UnregisterForEvents(root, subscriber);
    });
}

TEST_F(SimEventSource, OneSubscriberTwiceIsRemovedWholeByOneUnregistration) {
    withDiscoveredRoot([&](const DevicePtr& root) {
        EventSourceInfoManager source;
        Subscriber subscriber(new RecordingSubscriber);
        subscribe(source, root, subscriber, "1000");
        subscribe(source, root, subscriber, "1000");
        // Both entries go at once; if one stayed, the thread would run on and the cancel count
        // would be 0.
        source.UnregisterForEvents(root, subscriber);
        EXPECT_EQ(registrations(kCancel).size(), 2u) << "the thread stopped";
        source.UnregisterForEvents(root, subscriber);  // nothing left: changes nothing
        EXPECT_EQ(registrations(kCancel).size(), 2u);
    });
}

TEST_F(SimEventSource, StoppingWhileTheThreadWaitsForTheSourceLockEnds) {
    withDiscoveredRoot([&](const DevicePtr& root) {
        EventSourceInfoManager source;
        Subscriber subscriber(new RecordingSubscriber);
        subscribe(source, root, subscriber, "1000");
        ASSERT_TRUE(kdxtest::eventually([&] { return registrations(kRegister).size() == 2; }));
        std::mutex holding;
        std::condition_variable held;
        bool locked = false;
        // Another thread holds the source lock while an event arrives, so the event thread
        // waits for it; the stop then begins while it waits.
        std::thread holder([&] {
            Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> lock(
                subscriberIMSourceMutex());
            {
                std::lock_guard<std::mutex> guard(holding);
                // Set only after the source lock is taken, so the main thread can't start the stop
                // too early.
                locked = true;
            }
            held.notify_all();
            raiseLibraryEvent(1);
            // Keeps the source lock long enough for the event thread to block on it and for the
            // stop below to begin.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        });
        {
            std::unique_lock<std::mutex> guard(holding);
            // The flag covers a notification sent before this wait starts, as well as a spurious
            // wakeup.
            held.wait(guard, [&] { return locked; });
        }
        // If the stop held the source lock while waiting for the thread, and the thread waited for
        // that lock, neither would end. Returning at all is the main check here.
        source.UnregisterForEvents(root, subscriber);
        holder.join();
        EXPECT_EQ(registrations(kCancel).size(), 2u);
    });
}

TEST_F(SimEventSource, StartUpRegistersTheSourceWithoutCreatingIt) {
    // Needs no discovered root, so it starts the child directly.
    EXPECT_EQ(kdxtest::runInChild([&] {
                  QRMCommon::RegisterOperations();
                  _EVENT_SOURCE_CREATOR* record = nullptr;
                  ASSERT_TRUE(getEventSourceCreator("EVENT_SOURCE_INFO_MANAGER", record));
                  // Registration stores a creator only; the instance stays null until something
                  // asks for the source.
                  EXPECT_EQ(record->instance, nullptr);
                  Core::EventSource* made = record->creator->createPtr();
                  EXPECT_NE(dynamic_cast<EventSourceInfoManager*>(made), nullptr);
                  // createPtr hands over ownership and isn't expected to fill the record, so the
                  // test deletes the object itself.
                  delete made;
              }),
              0);
}

}  // namespace sim_eventsource_test
