/*
 * Exercises what surrounds a device operation: its result, the filters that decide whether it is
 * available, its argument list, and the defaults it derives from a capability tree. The tree
 * alternates between classes, which name an argument, and instances, which are the values offered
 * for it; an instance can hold further classes. The default tests build such a tree with the
 * helpers below, may set some arguments first, then call setDefaultArguments and compare both its
 * return code and the resulting list.
 */
#include <gtest/gtest.h>

#include "core/argumentproblem.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/deviceoperation.h"
#include "core/kelmmod.h"
#include "core/namedoperation.h"
#include "testtree.h"

using Core::Attribute;
using Core::AttributeValue;
using Core::DeviceOperation;
using namespace Interface::KELMMod::OperationReturn;
using namespace Interface::KELMMod::Capability;

namespace {

// An operation whose capability tree a test builds.
class TreeOperation : public DeviceOperation {
public:
    TreeOperation() : DeviceOperation(TYPE_MODIFIER_ALL) {}
    Common::shared_ptr<Core::Capability> tree{new Core::Capability()};
    // Ignores the device, which is why the tests can pass a null one to setDefaultArguments.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device>) override { return tree; }

protected:
    Common::string nameImpl() const override { return "OPERATION_WRITE_TREE"; }
    EnOperationType eTypeImpl() const override { return TYPE_WRITE; }
};

// Publishes a new class under parent, which is either the tree's top or an instance whose choice
// brings further arguments. The action decides how defaults are taken from the class.
Common::shared_ptr<Core::Capability> addClass(Core::Capability& parent, const char* name, const char* action) {
    Common::shared_ptr<Core::Capability> cls(new Core::CapabilityClass(name, ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                                       ATTR_VALUE_CARDINALITY_SINGLE, action,
                                                                       ATTR_VALUE_INSTANCE_RANGE_CLOSED));
    Core::CapabilityPublisher::Publish(parent, cls);
    return cls;
}

// Publishes one offered value under a class. The returned instance can serve as the parent of a
// nested class.
Common::shared_ptr<Core::Capability> addInstance(Core::Capability& cls, const char* value, bool isDefault) {
    Common::shared_ptr<Core::Capability> instance(new Core::CapabilityInstance(value, isDefault, false));
    Core::CapabilityPublisher::Publish(cls, instance);
    return instance;
}

// Renders each argument as "action:name=value" in list order, with the action as its number.
// ACTION_SET shows as 8, so RAID set to 5 reads "8:RAID=5".
std::vector<std::string> arguments(const DeviceOperation& op) {
    std::vector<std::string> seen;
    for (DeviceOperation::const_iterator it = op.beginArgument(); it != op.endArgument(); ++it)
        seen.push_back(std::to_string((*it).first) + ":" + (*it).second.first.c_str() + "=" +
                       Common::string((*it).second.second).c_str());
    return seen;
}

DeviceOperation::Argument set(const char* name, const char* value) {
    return DeviceOperation::Argument(DeviceOperation::ACTION_SET, Attribute(name, value));
}

// Truth needs a success status to be present: once the status is cleared, the result counts as
// failed and not as undecided.
TEST(OperationReturn, StatusDecidesTruth) {
    EXPECT_TRUE(Core::OperationReturn());
    EXPECT_FALSE(Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE));
    Core::OperationReturn cleared;
    cleared.Clear(Common::string(ATTR_NAME_STATUS));
    EXPECT_FALSE(cleared);
}

TEST(ArgumentProblem, PublishesStatusAndSkipsAnEmptyName) {
    Core::OperationReturn result;
    DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, "", result);
    EXPECT_FALSE(result);
    EXPECT_EQ(Common::string(ATTR_VALUE_STATUS_ARGUMENT_MISSING), result.getValueFor(ATTR_NAME_STATUS));
    // An empty argument name leaves the attribute out altogether, so a reader can rely on
    // hasAttribute.
    EXPECT_FALSE(result.hasAttribute(ATTR_NAME_ARGUMENT_NAME));
    DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_INVALID, "ATTR_NAME_UNIQUE_ID", result);
    EXPECT_EQ(Common::string("ATTR_NAME_UNIQUE_ID"), result.getValueFor(ATTR_NAME_ARGUMENT_NAME));
}

// The verdict lives in the reason attribute. Assigning true removes it, assigning false puts in
// the unknown reason, and assigning a text replaces whatever reason is there.
TEST(FilterReturn, AssignmentsSetAndRevokeTheReason) {
    const char* reason = Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON;
    Core::FilterReturn refused("SOME_REASON");
    EXPECT_FALSE(refused);
    refused = true;
    EXPECT_TRUE(refused);
    EXPECT_FALSE(refused.hasAttribute(reason));
    Core::FilterReturn available;
    available = false;
    EXPECT_FALSE(available);
    EXPECT_EQ(Common::string("ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN"), available.getValueFor(reason));
    available = "OTHER";
    EXPECT_EQ(Common::string("OTHER"), available.getValueFor(reason));
    EXPECT_TRUE(Core::NullFilter().apply(Common::shared_ptr<Core::Device>()));
}

// The rule takes a reference, so the filter has to answer for a null device by itself. A rule that
// returns nullptr has no objection, which makes the device available.
TEST(ReasonFilter, NoDeviceIsUnavailableWithoutAskingTheRule) {
    bool asked = false;
    auto filter = Core::makeFilter([&asked](const Core::Device&) -> const char* {
        asked = true;
        return nullptr;
    });
    EXPECT_FALSE(filter->apply(Common::shared_ptr<Core::Device>()));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(filter->apply(TestTree::DevicePtr(new TestTree::Drive("0"))));
    EXPECT_TRUE(asked);
}

TEST(VerdictFilter, TheFirstRefusalKeepsItsReasonAndStopsTheSteps) {
    const char* reason = Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON;
    int asked = 0;
    // The steps are callables and not ready results, so that a step after the first refusal can be
    // left unevaluated.
    const auto pass = [&asked] {
        ++asked;
        return Core::FilterReturn();
    };
    const auto refuse = [&asked](const char* why) {
        // Copies why, because the parameter is gone by the time the returned step runs, while the
        // counter is shared by reference.
        return [&asked, why] {
            ++asked;
            return Core::FilterReturn(why);
        };
    };
    auto filter = Core::makeVerdictFilter([&](const Common::shared_ptr<Core::Device>&) {
        return Core::firstRefusal(pass, refuse("FIRST"), refuse("SECOND"));
    });
    const Core::FilterReturn nothing = filter->apply(Common::shared_ptr<Core::Device>());
    EXPECT_FALSE(nothing);
    // With no device the filter gives its own reason and calls no step, so the counter is still 0.
    EXPECT_EQ(Common::string("ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE"), nothing.getValueFor(reason));
    EXPECT_EQ(0, asked);
    const Core::FilterReturn verdict = filter->apply(TestTree::DevicePtr(new TestTree::Drive("0")));
    EXPECT_FALSE(verdict);
    EXPECT_EQ(Common::string("FIRST"), verdict.getValueFor(reason));
    // The passing step and FIRST were asked, SECOND was not, which makes 2.
    EXPECT_EQ(2, asked);
    EXPECT_TRUE(Core::firstRefusal(pass, pass));
}

// An argument is identified by action, name and value together. Setting one removes an equal entry
// and appends the new one, so a name can occur several times with different values.
TEST(DeviceOperation, SetArgumentOnlyDropsAnIdenticalEntry) {
    TreeOperation op;
    op.SetArgument(set("ATTR_NAME_UNIQUE_ID", "first"));
    op.SetArgument(set("ATTR_NAME_UNIQUE_ID", "second"));
    EXPECT_EQ((std::vector<std::string>{"8:ATTR_NAME_UNIQUE_ID=first", "8:ATTR_NAME_UNIQUE_ID=second"}), arguments(op));
    // With several entries of one name, the earliest in the list is returned.
    EXPECT_EQ(Common::string("first"), op.getArgValue("ATTR_NAME_UNIQUE_ID"));
    op.SetArgument(set("ATTR_NAME_UNIQUE_ID", "first"));
    // Setting "first" again does not grow the list but moves that entry behind "second", which
    // also changes what getArgValue would return.
    EXPECT_EQ((std::vector<std::string>{"8:ATTR_NAME_UNIQUE_ID=second", "8:ATTR_NAME_UNIQUE_ID=first"}), arguments(op));
    // Name and value agree with an entry but the action is ADD instead of SET, so nothing is
    // removed.
    op.ClearArgument(DeviceOperation::Argument(DeviceOperation::ACTION_ADD, Attribute("ATTR_NAME_UNIQUE_ID", "first")));
    EXPECT_EQ(2u, arguments(op).size());
    EXPECT_FALSE(op.hasArgument("ABSENT"));
    // An absent argument reads as empty text; only hasArgument tells it from one that was set to
    // an empty value.
    EXPECT_EQ(Common::string(""), op.getArgValue("ABSENT"));
    op.ClearArgumentList();
    EXPECT_TRUE(arguments(op).empty());
}

TEST(DeviceOperation, TypedArgumentsCanBeReadBack) {
    TreeOperation op;
    op.SetArgument(DeviceOperation::Argument(DeviceOperation::ACTION_SET, Attribute("COUNT", AttributeValue(12u))));
    // The value keeps its type in the list, so it compares equal to the number 12 without going
    // through text.
    EXPECT_TRUE(op.getArgAnyValue("COUNT") == AttributeValue(12u));
    EXPECT_TRUE(op.getArgAnyValue("ABSENT") == AttributeValue());
}

// Of the values 0 and 5 only the one marked as default is added, as a single ACTION_SET entry.
TEST(DeviceOperation, AbsoluteDefaultIsSetOnce) {
    TreeOperation op;
    Common::shared_ptr<Core::Capability> level = addClass(*op.tree, "RAID", ATTR_VALUE_ACTION_ABSOLUTE);
    addInstance(*level, "0", false);
    addInstance(*level, "5", true);
    EXPECT_EQ(DeviceOperation::DEFAULTS_SET, op.setDefaultArguments(Common::shared_ptr<Core::Device>()));
    EXPECT_EQ((std::vector<std::string>{"8:RAID=5"}), arguments(op));
}

// An offered value that is not marked as default is not used as a substitute, even when it is the
// only one. The list stays empty.
TEST(DeviceOperation, MissingDefaultIsReported) {
    TreeOperation op;
    Common::shared_ptr<Core::Capability> level = addClass(*op.tree, "RAID", ATTR_VALUE_ACTION_BOTH);
    addInstance(*level, "0", false);
    EXPECT_EQ(DeviceOperation::DEFAULT_MISSING, op.setDefaultArguments(Common::shared_ptr<Core::Device>()));
    EXPECT_TRUE(arguments(op).empty());
}

TEST(DeviceOperation, DefaultsFollowTheChosenValue) {
    TreeOperation op;
    Common::shared_ptr<Core::Capability> level = addClass(*op.tree, "RAID", ATTR_VALUE_ACTION_ABSOLUTE);
    Common::shared_ptr<Core::Capability> raid0 = addInstance(*level, "0", true);
    Common::shared_ptr<Core::Capability> raid5 = addInstance(*level, "5", false);
    Common::shared_ptr<Core::Capability> stripe0 = addClass(*raid0, "STRIPE", ATTR_VALUE_ACTION_ABSOLUTE);
    addInstance(*stripe0, "128", true);
    Common::shared_ptr<Core::Capability> stripe5 = addClass(*raid5, "STRIPE", ATTR_VALUE_ACTION_ABSOLUTE);
    addInstance(*stripe5, "64", true);

    // The caller's 5 takes precedence over the default 0. The walk then continues below the chosen
    // instance, so STRIPE gets 64 from the branch of 5 and not 128 from the branch of 0.
    op.SetArgument(set("RAID", "5"));
    EXPECT_EQ(DeviceOperation::DEFAULTS_SET, op.setDefaultArguments(Common::shared_ptr<Core::Device>()));
    EXPECT_EQ((std::vector<std::string>{"8:RAID=5", "8:STRIPE=64"}), arguments(op));

    op.ClearArgumentList();
    op.SetArgument(set("RAID", "6"));
    // No instance offers 6, so there is no branch to follow: the caller's argument stays as it was
    // and no STRIPE is added.
    EXPECT_EQ(DeviceOperation::VALUE_NOT_OFFERED, op.setDefaultArguments(Common::shared_ptr<Core::Device>()));
    EXPECT_EQ((std::vector<std::string>{"8:RAID=6"}), arguments(op));
}

// The first class has no default and the second was given a value it doesn't offer. The code
// reported is that of the second, so the walk must not return at the first missing default.
TEST(DeviceOperation, NotOfferedWinsOverMissingDefault) {
    TreeOperation op;
    Common::shared_ptr<Core::Capability> missing = addClass(*op.tree, "A", ATTR_VALUE_ACTION_ABSOLUTE);
    addInstance(*missing, "x", false);
    Common::shared_ptr<Core::Capability> given = addClass(*op.tree, "B", ATTR_VALUE_ACTION_ABSOLUTE);
    addInstance(*given, "y", true);
    op.SetArgument(set("B", "z"));
    EXPECT_EQ(DeviceOperation::VALUE_NOT_OFFERED, op.setDefaultArguments(Common::shared_ptr<Core::Device>()));
}

// A relative class yields an entry for each of its values: the default one gets action 1, the
// other action 4. A class with action NONE yields no entry of its own, but its default instance is
// still followed, which is how BELOW=b gets in.
TEST(DeviceOperation, RelativeClassListsEveryValue) {
    TreeOperation op;
    Common::shared_ptr<Core::Capability> cls = addClass(*op.tree, "LD", ATTR_VALUE_ACTION_RELATIVE);
    addInstance(*cls, "1", true);
    addInstance(*cls, "2", false);
    Common::shared_ptr<Core::Capability> none = addClass(*op.tree, "N", ATTR_VALUE_ACTION_NONE);
    Common::shared_ptr<Core::Capability> choice = addInstance(*none, "n", true);
    Common::shared_ptr<Core::Capability> below = addClass(*choice, "BELOW", ATTR_VALUE_ACTION_ABSOLUTE);
    addInstance(*below, "b", true);
    EXPECT_EQ(DeviceOperation::DEFAULTS_SET, op.setDefaultArguments(Common::shared_ptr<Core::Device>()));
    EXPECT_EQ((std::vector<std::string>{"1:LD=1", "4:LD=2", "8:BELOW=b"}), arguments(op));
}

// Two separate objects, each with a capability tree of its own, are equal as long as name and type
// agree.
TEST(DeviceOperation, EqualByNameAndType) {
    TreeOperation a, b;
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.getCapabilityPtr(Common::shared_ptr<Core::Device>()).get() != nullptr);
}

}  // namespace
