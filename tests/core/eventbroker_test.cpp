/*
 * Checks the path from a change in the scripted hardware to the subscribers of an event broker. A
 * broker is made from a selection of event sources, takes registrations for a root device, and its
 * tree delta source polls on its own and reports what differs. Brokers share one source instance
 * that is counted by reference and goes away with the last of them. Because events arrive while
 * the test is running, the recorder guards its list with a mutex and waits with a deadline.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>

#include "core/eventbroker.h"
#include "core/eventsourceregistry.h"
#include "core/eventsourcetreedelta.h"
#include "testtree.h"

using namespace TestTree;
using namespace Interface::KELMMod;

namespace {

// Collects events and lets the test wait, with a deadline, for one to arrive.
class WaitingRecorder : public Core::EventSubscriber {
public:
    // Each event is stored as qualifier, space, unique id, the form in which waitFor expects its
    // argument. The list is changed under the lock because events can come from the poller while
    // the test reads.
    void Receive(const Core::AttributeSource& event) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(std::string(event.getValueFor(Event::ATTR_NAME_EVENT_QUALIFIER).c_str()) + " " +
                           event.getValueFor(Event::ATTR_NAME_UNIQUE_ID).c_str());
        m_changed.notify_all();
    }
    bool waitFor(const std::string& event, std::chrono::seconds limit) {
        std::unique_lock<std::mutex> guard(m_lock);
        // The predicate is tested before the first wait, so an event that came earlier is found
        // too. When the limit runs out the result is false, and the test fails instead of hanging.
        return m_changed.wait_for(guard, limit, [&] {
            for (const std::string& e : m_events)
                if (e == event) return true;
            return false;
        });
    }
    std::vector<std::string> events() {
        // Returns a copy made under the lock, so the caller can compare it while more events come
        // in.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

Core::EventSourceSelection treeDelta(const char* interval) {
    Core::EventSourceParameters parameters;
    // Null leaves the parameter out altogether, which is a different case from passing an interval
    // such as "0".
    if (interval != nullptr)
        parameters[EventSourceTreeDelta::ATTR_NAME_POLL_INTERVAL_DELAY] = Core::AttributeValue(interval);
    Core::EventSourceSelection sources;
    sources[EventSourceTreeDelta::EVENT_SOURCE_KELMMOD_TREE_DELTA] = parameters;
    return sources;
}

class EventBrokerTest : public ::testing::Test {
protected:
    Hardware& hw = Hardware::instance();
    DevicePtr root{new Root()};

    void SetUp() override {
        InitializeModule(false, false);
        // The repeated call checks that initializing twice does no harm to the tests that follow.
        InitializeModule(false, false);
        hw.reset();
        clearRegistries();
        bind(Root::operations(), new ScriptedDiscover());
        bind(Controller::operations(), new ScriptedDiscover());
        hw.children["MR:0"] = {{"controller", "1", {}}};
        root->Reenumerate(Core::ReenumeratePredicate());
    }
    void TearDown() override { clearRegistries(); }
};

// Follows the reference count of the shared source: 1 with the first broker, 2 while a second one
// lives in the inner block, and 0 after both are gone, when the instance is removed as well.
TEST_F(EventBrokerTest, TheTreeDeltaSourceServesOnlyTheModRoot) {
    Common::shared_ptr<Core::EventBroker> broker = Core::EventBroker::getEventBrokerPtrFor(treeDelta("1000"));
    EXPECT_TRUE(broker->supportsEventsFor(root));
    EXPECT_FALSE(broker->supportsEventsFor(child(*root, "AC:1")));
    Common::shared_ptr<Core::EventBroker> unknown =
        Core::EventBroker::getEventBrokerPtrFor(Core::EventSourceSelection());
    // A broker made from an empty selection has no source, so it serves no device, not even the
    // root.
    EXPECT_FALSE(unknown->supportsEventsFor(root));
    _EVENT_SOURCE_CREATOR* record = nullptr;
    ASSERT_TRUE(getEventSourceCreator(EventSourceTreeDelta::EVENT_SOURCE_KELMMOD_TREE_DELTA, record));
    EXPECT_EQ(1, record->referenceCount);
    {
        Common::shared_ptr<Core::EventBroker> second = Core::EventBroker::getEventBrokerPtrFor(treeDelta(nullptr));
        EXPECT_EQ(2, record->referenceCount);
    }
    EXPECT_TRUE(record->instance != nullptr);
    broker = Common::shared_ptr<Core::EventBroker>();
    EXPECT_EQ(0, record->referenceCount);
    EXPECT_TRUE(record->instance == nullptr);
}

TEST_F(EventBrokerTest, SubscribersReceiveTheChangesOfTheNextPeriod) {
    WaitingRecorder* first = new WaitingRecorder();
    WaitingRecorder* second = new WaitingRecorder();
    Common::shared_ptr<Core::EventSubscriber> firstPtr(first), secondPtr(second);
    const auto started = std::chrono::steady_clock::now();
    {
        Common::shared_ptr<Core::EventBroker> broker = Core::EventBroker::getEventBrokerPtrFor(treeDelta("1000"));
        Common::shared_ptr<Core::EventBroker::EventFilterPredicate> predicate(
            new Core::EventBroker::EventFilterPredicate());
        broker->RegisterForEvents(root, firstPtr, predicate);
        broker->RegisterForEvents(root, secondPtr, predicate);
        {
            // The poller may read the scripted children at the same moment, so they are changed
            // under the hardware's own lock.
            std::lock_guard<std::mutex> guard(hw.lock);
            // The array is added to the hardware only and not to the live tree, so the event must
            // come from the poller's own enumeration.
            hw.children["AC:1"] = {{"array", "n", {}}};
        }
        ASSERT_TRUE(first->waitFor(std::string(Event::ATTR_VALUE_EVENT_QUALIFIER_NEW_DEVICE) + " A:n",
                                   std::chrono::seconds(20)));
        ASSERT_TRUE(second->waitFor(std::string(Event::ATTR_VALUE_EVENT_QUALIFIER_NEW_DEVICE) + " A:n",
                                    std::chrono::seconds(5)));
    }  // the broker's end stops the poller
    // Covers the end of the broker too: stopping the poller must not take long after the events
    // have arrived.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
    EXPECT_EQ(first->events(), second->events());
    // The live tree is not touched by the poller.
    EXPECT_TRUE(childIds(*child(*root, "AC:1")).empty());
}

TEST_F(EventBrokerTest, PollIntervalIsSetFirstAndThenOnlyLowered) {
    struct Step {
        const char* parameter;
        unsigned int expected;
    };
    // The first registration fixes the starting value and later ones can only lower it. Without a
    // parameter it starts at 0, so 5000 cannot raise it. Started at 5000 it drops to 2000, and
    // then neither "0" nor a missing parameter changes it.
    const std::vector<std::vector<Step> > scenarios = {
        {{nullptr, 0}, {"5000", 0}},
        {{"5000", 5000}, {"2000", 2000}, {"0", 2000}, {nullptr, 2000}},
    };
    for (const auto& steps : scenarios) {
        // A new source for each scenario, since the interval carries over from one registration to
        // the next.
        EventSourceKELMModTreeDelta source;
        Common::shared_ptr<Core::EventSubscriber> subscriber(new WaitingRecorder());
        for (const Step& step : steps) {
            Core::EventSourceParameters parameters;
            if (step.parameter != nullptr)
                parameters[EventSourceTreeDelta::ATTR_NAME_POLL_INTERVAL_DELAY] = Core::AttributeValue(step.parameter);
            source.RegisterForEvents(parameters, root, subscriber,
                                     Common::shared_ptr<Core::EventBroker::EventFilterPredicate>());
            // Holds for the step without a parameter too: registration writes the missing entry
            // into the caller's map.
            EXPECT_TRUE(parameters.find(EventSourceTreeDelta::ATTR_NAME_POLL_INTERVAL_DELAY) != parameters.end());
            EXPECT_EQ(step.expected, source.pollInterval());
        }
        source.UnregisterForEvents(root, subscriber);
    }
}

}  // namespace
