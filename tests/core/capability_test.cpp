/*
 * Builds small capability trees and checks how nodes are joined, searched, removed and copied. Two
 * factories make class and instance nodes, CapabilityPublisher::Publish hangs them under a parent,
 * and the child iterators read the result back. A class renames the value attribute of the
 * instances published to it, so the later checks look values up under the class name.
 * CapabilityFinder is then run over the same kind of tree to show which children it matches and
 * how deep it looks.
 */
#include <gtest/gtest.h>

#include "core/capability.h"
#include "core/capabilityfinder.h"
#include "core/kelmmod.h"

using Core::Attribute;
using Core::AttributeValue;
using Core::Capability;
using Core::CapabilityFinder;
using CapabilityPtr = Common::shared_ptr<Capability>;
using namespace Interface::KELMMod::Capability;

namespace {

// The name matters beyond identity: instances published to this node hold their value in an
// attribute of that name, so a class "ARG" yields children with an "ARG" attribute.
CapabilityPtr makeClass(const char* name) {
    return CapabilityPtr(new Core::CapabilityClass(name, ATTR_VALUE_INSTANCE_TYPE_STRING, ATTR_VALUE_CARDINALITY_SINGLE,
                                                   ATTR_VALUE_ACTION_ABSOLUTE, ATTR_VALUE_INSTANCE_RANGE_CLOSED));
}

CapabilityPtr makeInstance(const AttributeValue& value, bool isDefault = false, bool isCurrent = false) {
    return CapabilityPtr(new Core::CapabilityInstance(value, isDefault, isCurrent));
}

int childCount(const Capability& node) {
    int count = 0;
    for (Capability::const_iterator it = node.beginChild(); it != node.endChild(); ++it) ++count;
    return count;
}

// Values come back in child order, so comparing the whole vector checks the order of the children
// as well as their content.
std::vector<std::string> childValues(const Capability& node, const char* name) {
    std::vector<std::string> values;
    for (Capability::const_iterator it = node.beginChild(); it != node.endChild(); ++it)
        values.push_back((*it)->getValueFor(name).c_str());
    return values;
}

// Publishing A, B, A leaves B, A: the second A drops the equal first one and goes to the end
// instead of taking over its position.
TEST(Capability, ClassRekeysInstancesAndReplacesEqualValues) {
    CapabilityPtr cls = makeClass("ARG");
    CapabilityPtr firstA = makeInstance("A");
    Core::CapabilityPublisher::Publish(*cls, firstA);
    Core::CapabilityPublisher::Publish(*cls, makeInstance("B"));
    CapabilityPtr secondA = makeInstance("A");
    Core::CapabilityPublisher::Publish(*cls, secondA);
    EXPECT_EQ((std::vector<std::string>{"B", "A"}), childValues(*cls, "ARG"));
    // Equal text cannot tell the two A nodes apart, so the pointer shows that the later object is
    // the one kept.
    EXPECT_TRUE((*(++cls->beginChild())).get() == secondA.get());
    // The value is moved, not duplicated: once it is stored under ARG, the generic instance
    // attribute must be gone.
    for (Capability::const_iterator it = cls->beginChild(); it != cls->endChild(); ++it)
        EXPECT_FALSE((*it)->hasAttribute(ATTR_NAME_CAPABILITY_INSTANCE));
}

TEST(Capability, NumericInstanceIsStoredAsText) {
    CapabilityPtr cls = makeClass("STRIPE");
    Core::CapabilityPublisher::Publish(*cls, makeInstance(AttributeValue(128u)));
    const CapabilityPtr instance = *cls->beginChild();
    // Compares whole attribute values, so the unsigned 128 must have become the string "128", not
    // just print like it.
    EXPECT_TRUE(instance->getPublicValueFor("STRIPE") == AttributeValue(Common::string("128")));
}

// A plain Capability has no class name to rekey by, so the instance keeps its generic attribute.
TEST(Capability, OnlyAClassRekeys) {
    CapabilityPtr root(new Capability());
    Core::CapabilityPublisher::Publish(*root, makeInstance("A"));
    EXPECT_TRUE((*root->beginChild())->hasAttribute(ATTR_NAME_CAPABILITY_INSTANCE));
    EXPECT_EQ(Common::string(ATTR_NAME_CAPABILITY), root->type());
}

// A flag that is not set is left out altogether rather than stored as false, so hasAttribute alone
// tells the state.
TEST(Capability, InstanceFlagsTakeDefaultThenCurrent) {
    const CapabilityPtr defaultOnly = makeInstance("v", true, false);
    EXPECT_TRUE(defaultOnly->hasAttribute(ATTR_NAME_DEFAULT_VALUE));
    EXPECT_FALSE(defaultOnly->hasAttribute(ATTR_NAME_CURRENT_VALUE));
    const CapabilityPtr currentOnly = makeInstance("v", false, true);
    EXPECT_FALSE(currentOnly->hasAttribute(ATTR_NAME_DEFAULT_VALUE));
    EXPECT_EQ(Common::string(ATTR_VALUE_CURRENT_VALUE_TRUE), currentOnly->getValueFor(ATTR_NAME_CURRENT_VALUE));
    const CapabilityPtr plain = makeInstance("v");
    EXPECT_FALSE(plain->hasAttribute(ATTR_NAME_DEFAULT_VALUE));
    EXPECT_FALSE(plain->hasAttribute(ATTR_NAME_CURRENT_VALUE));
}

TEST(CapabilityFinder, SearchesOneLevelByText) {
    CapabilityPtr root(new Capability());
    CapabilityPtr cls = makeClass("ARG");
    Core::CapabilityPublisher::Publish(*cls, makeInstance("x"));
    Core::CapabilityPublisher::Publish(*cls, makeInstance("y", true));
    Core::CapabilityPublisher::Publish(*root, cls);

    CapabilityFinder byName(root);
    byName.Add(Attribute(ATTR_NAME_ATTRIBUTE_NAME, "ARG"));
    EXPECT_TRUE(byName.find().get() == cls.get());

    CapabilityFinder deep(root);
    // The instance "x" is a grandchild of root, and the search covers direct children only, so
    // nothing is found.
    deep.Add(Attribute("ARG", "x"));
    EXPECT_TRUE(deep.find().get() == nullptr);

    CapabilityFinder defaults(cls);
    defaults.Add(Attribute(ATTR_NAME_DEFAULT_VALUE, "ignored"));
    // A second criterion with the same name takes the place of the first; if "ignored" still had
    // to match, "y" could not be found.
    defaults.Add(Attribute(ATTR_NAME_DEFAULT_VALUE, ATTR_VALUE_DEFAULT_VALUE_TRUE));
    ASSERT_TRUE(defaults.find().get() != nullptr);
    EXPECT_EQ(Common::string("y"), defaults.find()->getValueFor("ARG"));

    CapabilityFinder emptyText(cls);
    // Neither instance has a current-value attribute. An empty criterion must not match a child
    // merely because the attribute is missing.
    emptyText.Add(Attribute(ATTR_NAME_CURRENT_VALUE, ""));
    EXPECT_TRUE(emptyText.find().get() == nullptr);

    // Without criteria each child matches, and the single-result form returns the first.
    CapabilityFinder any(cls);
    EXPECT_EQ(Common::string("x"), any.find()->getValueFor("ARG"));
    Capability::ChildList found;
    // The list starts with one entry and two instances match, so a size of 3 shows that find
    // appends and does not clear the list.
    found.push_back(root);
    any.find(found);
    EXPECT_EQ(3u, found.size());
    EXPECT_TRUE(CapabilityFinder(makeClass("EMPTY")).find().get() == nullptr);
}

TEST(Capability, UnsubscribeRemovesTheFirstOccurrenceOnly) {
    CapabilityPtr root(new Capability());
    CapabilityPtr node = makeClass("C");
    Core::CapabilityPublisher::Publish(*root, node);
    Core::CapabilityPublisher::Publish(*root, node);
    // Removal goes by object, not by equal content: this look-alike removes nothing, and the next
    // call removes one of the two entries, leaving 2 - 0 - 1 = 1.
    root->Unsubscribe(makeClass("C"));
    root->Unsubscribe(node);
    EXPECT_EQ(1, childCount(*root));
}

TEST(Capability, CloneIsDeepAndIndependent) {
    CapabilityPtr root(new Capability());
    CapabilityPtr cls = makeClass("ARG");
    Core::CapabilityPublisher::Publish(*cls, makeInstance("a", true));
    Core::CapabilityPublisher::Publish(*cls, makeInstance("b"));
    Core::CapabilityPublisher::Publish(*root, cls);

    CapabilityPtr copy = root->clone();
    ASSERT_EQ(1, childCount(*copy));
    CapabilityPtr copiedClass = *copy->beginChild();
    EXPECT_TRUE(copiedClass.get() != cls.get());
    EXPECT_EQ(Common::string(ATTR_NAME_CAPABILITY_CLASS), copiedClass->type());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), childValues(*copiedClass, "ARG"));
    EXPECT_TRUE((*copiedClass->beginChild()).get() != (*cls->beginChild()).get());
    (*copiedClass->beginChild())->Receive(Attribute("ARG", "changed"));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), childValues(*cls, "ARG"));

    // Unlike clone(), the copy constructor shares the child nodes, so a change made through a
    // child of the copy would show in the source.
    Capability shallow(*root);
    EXPECT_TRUE((*shallow.beginChild()).get() == cls.get());
}

}  // namespace
