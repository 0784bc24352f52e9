/*
 * Compares two copies of a device tree and checks the events that describe the difference. The
 * fixture builds the old tree, a test clones and edits it or builds devices by hand, and the
 * EventDelta functions send one event per difference to a recorder. The recorder turns each event
 * into a map of texts, and summary() shortens it to a line that can be compared. The tests cover
 * the full tree comparison first, then the generators for a single device, and last the content of
 * one record.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "core/eventdelta.h"
#include "testtree.h"

using namespace TestTree;
using namespace Interface::KELMMod::Event;

namespace {

// Keeps each event with all its attributes as text, so a test can check the short summary as well
// as single fields.
class Recorder : public Core::EventSubscriber {
public:
    std::vector<std::map<std::string, std::string> > events;
    void Receive(const Core::AttributeSource& event) override {
        std::map<std::string, std::string> record;
        for (Core::AttributeSource::const_iterator it = event.beginAttribute(); it != event.endAttribute(); ++it)
            record[(*it).first.c_str()] = Common::string((*it).second).c_str();
        events.push_back(record);
    }
    // Builds lines such as "qualifier AC:1 STATUS old=OK new=FAILED". A part whose attribute is
    // missing is left out, so the line also shows whether an old or new value was sent at all.
    std::vector<std::string> summary() const {
        std::vector<std::string> lines;
        for (const auto& e : events) {
            std::string line = e.at(ATTR_NAME_EVENT_QUALIFIER) + " " + e.at(ATTR_NAME_UNIQUE_ID);
            if (e.count(ATTR_NAME_ATTR_NAME)) line += " " + e.at(ATTR_NAME_ATTR_NAME);
            if (e.count(ATTR_NAME_OLD_VALUE)) line += " old=" + e.at(ATTR_NAME_OLD_VALUE);
            if (e.count(ATTR_NAME_NEW_VALUE)) line += " new=" + e.at(ATTR_NAME_NEW_VALUE);
            lines.push_back(line);
        }
        return lines;
    }
};

// Held as std::string so that the expected lines can be put together with +.
const std::string kNew = ATTR_VALUE_EVENT_QUALIFIER_NEW_DEVICE;
const std::string kDeleted = ATTR_VALUE_EVENT_QUALIFIER_DELETED_DEVICE;
const std::string kChanged = ATTR_VALUE_EVENT_QUALIFIER_CHANGED_DEVICE;

class EventDeltaTest : public ::testing::Test {
protected:
    // The shared pointer below owns the recorder; this plain pointer only gives access to its list
    // and must not be deleted.
    Recorder* recorder = new Recorder();
    Common::shared_ptr<Core::EventSubscriber> subscriber{recorder};
    DevicePtr before{new Root()};
    DevicePtr ac{new Controller("1")};

    // The old tree is root, controller AC:1 and array A:a. STATUS, SLOT and GONE are there to be
    // changed, retyped and removed by the tests.
    void SetUp() override {
        before->receive(ac);
        ac->receive(DevicePtr(new Array("a")));
        ac->Receive(Attribute("STATUS", "OK"));
        ac->Receive(Attribute("SLOT", AttributeValue(5u)));
        ac->Receive(Attribute("GONE", "x"));
    }
    void compare(DevicePtr after) { EventDelta::GenerateEventDeltas(subscriber, before, after); }
};

TEST_F(EventDeltaTest, IdenticalTreesYieldNothing) {
    compare(before->clone());
    EXPECT_TRUE(recorder->events.empty());
}

// Old attributes are walked first, in name order, for changes and removals; those found only in
// the new copy follow. That is why ADDED comes last although it sorts before GONE.
TEST_F(EventDeltaTest, AttributeChangesAreReportedInNameOrder) {
    DevicePtr after = before->clone();
    DevicePtr changed = *after->beginChild();
    changed->Receive(Attribute("STATUS", "FAILED"));
    // The old value is an unsigned 5 and this one a signed 5. Values are compared with their type,
    // so a change is reported even though both texts read "5".
    changed->Receive(Attribute("SLOT", AttributeValue(5)));  // same text, other type
    changed->Clear(Common::string("GONE"));
    changed->Receive(Attribute("ADDED", "y"));
    compare(after);
    EXPECT_EQ((std::vector<std::string>{kChanged + " AC:1 GONE old=x", kChanged + " AC:1 SLOT old=5 new=5",
                                        kChanged + " AC:1 STATUS old=OK new=FAILED", kChanged + " AC:1 ADDED new=y"}),
              recorder->summary());
    // A change event names the one attribute it is about and does not carry the rest of the
    // device.
    EXPECT_EQ(0u, recorder->events[0].count("STATUS"));
    EXPECT_EQ(ControllerTag::type(), recorder->events[0].at(ATTR_NAME_TYPE));
    EXPECT_FALSE(recorder->events[0].at(ATTR_NAME_EVENT_TIME_STAMP).empty());
}

// Removed children are reported before added ones, and inside an added subtree the array comes
// before the drive below it.
TEST_F(EventDeltaTest, AddedAndRemovedSubtreesReportEveryDeviceParentFirst) {
    DevicePtr after = before->clone();
    DevicePtr copiedController = *after->beginChild();
    DevicePtr added(new Array("b"));
    copiedController->receive(added);
    added->receive(DevicePtr(new Drive("1")));
    copiedController->clear(child(*copiedController, "A:a"));
    compare(after);
    EXPECT_EQ((std::vector<std::string>{kDeleted + " A:a", kNew + " A:b", kNew + " PD:1"}), recorder->summary());
    // The event for a new device carries the device's own attributes, here its key, but no
    // attribute name, since no single attribute changed.
    EXPECT_EQ("b", recorder->events[1].at(KEY()));
    EXPECT_EQ(0u, recorder->events[1].count(ATTR_NAME_ATTR_NAME));
}

TEST_F(EventDeltaTest, TheFirstEqualOldChildTakesTheNewOne) {
    DevicePtr oldParent(new Controller("p"));
    // These controllers have no parent to stamp them with an id, so both get the same one by hand;
    // otherwise the events could not name them.
    oldParent->Receive(Attribute(UID(), "AC:p"));
    DevicePtr first(new Array("x")), second(new Array("y"));
    oldParent->receive(first);
    oldParent->receive(second);
    // Only the key changes; the id stamped earlier stays A:y, which lets the event show which of
    // the two equal children was left over.
    second->Receive(Attribute(KEY(), "x"));  // now equal to the first
    DevicePtr newParent(new Controller("p"));
    newParent->Receive(Attribute(UID(), "AC:p"));
    // One new array faces two equal old ones. The first takes it, so the second has no partner and
    // is reported as deleted.
    newParent->receive(DevicePtr(new Array("x")));
    EventDelta::GenerateEventDeltas(subscriber, oldParent, newParent);
    EXPECT_EQ((std::vector<std::string>{kDeleted + " A:y"}), recorder->summary());

    recorder->events.clear();
    // With no old tree, the whole new tree counts as added, starting with its top device.
    EventDelta::GenerateEventDeltas(subscriber, DevicePtr(), newParent);
    EXPECT_EQ((std::vector<std::string>{kNew + " AC:p", kNew + " A:x"}), recorder->summary());
}

// A controller outside any tree, its unique id given, with one array below it.
DevicePtr standaloneController(const char* uniqueId, const char* arrayStatus) {
    DevicePtr controller(new Controller("p"));
    controller->Receive(Attribute(UID(), uniqueId));
    DevicePtr array(new Array("a"));
    array->Receive(Attribute("STATUS", arrayStatus));
    controller->receive(array);
    return controller;
}

TEST_F(EventDeltaTest, TheChangeGeneratorComparesTheTwoDevicesOwnAttributesOnly) {
    // Two copies of one device that name themselves apart, so that each event shows which copy
    // it was reported against; their arrays differ too, and an array is added.
    DevicePtr old = standaloneController("AC:old", "OK");
    old->Receive(Attribute("STATUS", "OK"));
    old->Receive(Attribute("GONE", "x"));
    DevicePtr fresh = standaloneController("AC:new", "FAILED");
    fresh->Receive(Attribute("STATUS", "FAILED"));
    fresh->Receive(Attribute("ADDED", "y"));
    fresh->receive(DevicePtr(new Array("b")));
    // The arrays differ in STATUS and one array is new, but no event may mention them, because
    // this generator does not go down to the children.
    EventDelta::GenerateChangeEventDeltas(subscriber, old, fresh);
    const std::string uid = UID();
    // Changed and removed attributes are reported against the old copy, and added ones against the
    // new copy. The id differs as well, so it appears as a change of its own.
    EXPECT_EQ((std::vector<std::string>{kChanged + " AC:old " + uid + " old=AC:old new=AC:new",
                                        kChanged + " AC:old GONE old=x", kChanged + " AC:old STATUS old=OK new=FAILED",
                                        kChanged + " AC:new ADDED new=y"}),
              recorder->summary());
}

// An event is due only if exactly one copy exists. With both or neither there is nothing to
// report, and the array below each controller is never mentioned.
TEST_F(EventDeltaTest, TheNewOrDeletedGeneratorReportsOneDeviceWithoutItsChildren) {
    struct Case {
        const char* what;
        bool old;
        bool fresh;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"only a new copy", false, true, {kNew + " AC:p"}},
        {"only an old copy", true, false, {kDeleted + " AC:p"}},
        {"both copies", true, true, {}},
        {"neither copy", false, false, {}},
    };
    for (const Case& c : cases) {
        recorder->events.clear();
        EventDelta::GenerateNewOrDeleteEventDeltas(subscriber, c.old ? standaloneController("AC:p", "OK") : DevicePtr(),
                                                   c.fresh ? standaloneController("AC:p", "OK") : DevicePtr());
        EXPECT_EQ(c.events, recorder->summary()) << c.what;
        // The checks below read the first event, which does not exist in the cases that expect
        // none.
        if (recorder->events.empty()) continue;
        // The device's own attributes, and no attribute change.
        EXPECT_EQ("p", recorder->events[0].at(KEY())) << c.what;
        EXPECT_EQ(0u, recorder->events[0].count(ATTR_NAME_ATTR_NAME)) << c.what;
    }
}

TEST_F(EventDeltaTest, ARecordCarriesTheTimeTheDeviceAndWhatChanged) {
    // The clock is read before and after the events are made, so each stamp must lie between the
    // two. They count whole seconds, hence equal values are allowed.
    const long long start = static_cast<long long>(std::time(nullptr));
    // The new value is empty on purpose: the record must then have no new-value entry at all,
    // rather than one with empty text.
    EventDelta::CreateEventDelta(subscriber, ac, kChanged.c_str(), "STATUS", AttributeValue("OK"), AttributeValue(""));
    EventDelta::CreateEventDelta(subscriber, ac, kNew.c_str(), "", AttributeValue(""), AttributeValue(""));
    const long long end = static_cast<long long>(std::time(nullptr));
    ASSERT_EQ(2u, recorder->events.size());

    // A change names the attribute and its values; an empty one is left out, and so are the
    // device's other attributes.
    std::map<std::string, std::string> change = recorder->events[0];
    const long long stamp = std::stoll(change.at(ATTR_NAME_EVENT_TIME_STAMP));
    EXPECT_LE(start, stamp);
    EXPECT_GE(end, stamp);
    // The stamp differs from run to run. With it removed, the rest can be compared as a whole map,
    // which also proves that SLOT and GONE were not sent.
    change.erase(ATTR_NAME_EVENT_TIME_STAMP);
    EXPECT_EQ((std::map<std::string, std::string>{{ATTR_NAME_TYPE, ControllerTag::type()},
                                                  {ATTR_NAME_EVENT_QUALIFIER, kChanged},
                                                  {ATTR_NAME_UNIQUE_ID, "AC:1"},
                                                  {ATTR_NAME_ATTR_NAME, "STATUS"},
                                                  {ATTR_NAME_OLD_VALUE, "OK"}}),
              change);

    // Without an attribute name the record carries every attribute of the device.
    const std::map<std::string, std::string>& whole = recorder->events[1];
    EXPECT_EQ("OK", whole.at("STATUS"));
    // SLOT was stored as an unsigned number; the recorder's conversion to text makes it "5".
    EXPECT_EQ("5", whole.at("SLOT"));
    EXPECT_EQ("x", whole.at("GONE"));
    EXPECT_EQ(kNew, whole.at(ATTR_NAME_EVENT_QUALIFIER));
    // An empty attribute name is not sent as an empty entry, so its absence marks a record about
    // the whole device.
    EXPECT_EQ(0u, whole.count(ATTR_NAME_ATTR_NAME));
}

}  // namespace
