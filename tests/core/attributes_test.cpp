/*
 * Exercises attribute values, the public and private sources that store them by name, the
 * publisher that filters them and the composite that nests them. Values compare with each other by
 * held type and with text by their string form, and the sources are probed with names that are
 * prefixes of one another or contain a NUL. The largest test changes a source and a plain map in
 * step and compares the two after the changes. Others check that copies stay apart and that
 * merging passes through an overridden Receive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributecomposite.h"
#include "core/attributesource.h"
#include "core/privateattributesource.h"
#include "core/publishers.h"

using Core::Attribute;
using Core::AttributeComposite;
using Core::AttributeSource;
using Core::AttributeValue;

namespace {

// Goes through assignment from a literal, which leaves another held type than construction from
// the same literal: the equality test expects the two to differ although their text is the same.
AttributeValue assigned(const char* literal) {
    AttributeValue value;
    value = literal;
    return value;
}

TEST(AttributeValue, EqualityNeedsTheSameHeldType) {
    struct Case {
        AttributeValue a, b;
        bool equal;
    };
    // Equal numbers are not enough: 5u and 5 differ in signedness, and the two ones in the last
    // row differ in width.
    const Case cases[] = {
        {AttributeValue(5u), AttributeValue(5u), true},
        {AttributeValue(5u), AttributeValue(5), false},
        {AttributeValue(5u), AttributeValue(6u), false},
        {AttributeValue("ok"), AttributeValue(Common::string("ok")), true},
        {assigned("ATTR_VALUE_STATUS_SUCCESS"), AttributeValue("ATTR_VALUE_STATUS_SUCCESS"), false},
        {AttributeValue(), AttributeValue(), true},
        {AttributeValue(static_cast<unsigned char>(1)), AttributeValue(static_cast<unsigned short>(1)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.equal, c.a == c.b) << Common::string(c.a).c_str() << " / " << Common::string(c.b).c_str();
        EXPECT_EQ(!c.equal, c.a != c.b);
    }
}

TEST(AttributeValue, TextComparisonUsesTheStringForm) {
    EXPECT_TRUE(assigned("ATTR_VALUE_STATUS_SUCCESS") == "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_TRUE(AttributeValue("ATTR_VALUE_STATUS_SUCCESS") == "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_TRUE(AttributeValue(5u) == "5");
    EXPECT_TRUE(AttributeValue(5) == Common::string("5"));
    EXPECT_TRUE(Common::string("5") == AttributeValue(5u));
    // The comparison is between texts, not numbers, so "05" does not match the "5" that 5u gives.
    EXPECT_FALSE(AttributeValue(5u) == "05");
    EXPECT_EQ(Common::string(""), Common::string(AttributeValue()));
}

TEST(AttributeValue, HasTextMeansExactlyTheBytesOfTheTextForm) {
    struct Case {
        AttributeValue value;
        const char* text;
        // Given explicitly because a text may contain a NUL: "a\0b" has 3 bytes, while a length
        // found by scanning would stop at 1.
        unsigned int length;
        bool same;
    };
    const Case cases[] = {
        {AttributeValue("ok"), "ok", 2, true},
        {AttributeValue("ok"), "o", 1, false},
        {AttributeValue("ok"), "okay", 4, false},
        {AttributeValue("ok"), "oK", 2, false},
        {AttributeValue(Common::string("a\0b", 3)), "a", 1, false},
        {AttributeValue(Common::string("a\0b", 3)), "a\0b", 3, true},
        {AttributeValue(Common::string("a\0b", 3)), "a\0c", 3, false},
        {assigned("ok"), "ok", 2, true},
        {AttributeValue(5u), "5", 1, true},
        {AttributeValue(5u), "05", 2, false},
        {AttributeValue(), "", 0, true},
        {AttributeValue(), "x", 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.same, c.value.hasText(c.text, c.length)) << c.text << " / " << c.length;

    AttributeSource source;
    source.Receive(Attribute("SLOT", AttributeValue(5u)));
    EXPECT_TRUE(source.hasValueText("SLOT", "5", 1));
    EXPECT_FALSE(source.hasValueText("SLOT", "6", 1));
    EXPECT_FALSE(source.hasValueText("SLO", "5", 1));
    // An absent name differs from an empty value: an empty AttributeValue has the text "" of
    // length 0, yet a source without the name answers false.
    EXPECT_FALSE(source.hasValueText("ABSENT", "", 0));
}

TEST(AttributeValue, ReadingAnotherTypeGivesADefault) {
    Common::shared_ptr<AttributeComposite> node(new AttributeComposite("N", AttributeValue(1u)));
    const AttributeValue held(node);
    const Common::shared_ptr<AttributeComposite> back = held;
    EXPECT_TRUE(back.get() == node.get());
    // Asking a text value for a composite gives a null pointer, so the caller has to check before
    // using it.
    const Common::shared_ptr<AttributeComposite> none = AttributeValue("x");
    EXPECT_TRUE(none.get() == nullptr);
    EXPECT_EQ(Common::string("prefix 7"), Common::string("prefix ") + AttributeValue(7u));
}

TEST(AttributeSource, ReceiveReplacesAndKeepsNameOrder) {
    AttributeSource source;
    source.Receive(Attribute("B", "1"));
    source.Receive(Attribute("A", "2"));
    source.Receive(Attribute("B", "3"));
    std::vector<std::string> seen;
    for (AttributeSource::const_iterator it = source.beginAttribute(); it != source.endAttribute(); ++it)
        seen.push_back(std::string((*it).first.c_str()) + "=" + Common::string((*it).second).c_str());
    EXPECT_EQ((std::vector<std::string>{"A=2", "B=3"}), seen);
    EXPECT_FALSE(source.hasAttribute("C"));
    // A missing name reads as empty text, so only hasAttribute tells it from a name stored with an
    // empty value.
    EXPECT_EQ(Common::string(""), source.getValueFor("C"));
    source.Clear(Common::string("A"));
    EXPECT_FALSE(source.hasAttribute("A"));
}

// A name given as text finds what the same name as a string finds: sizes that differ (a prefix,
// a longer name, a name with a byte after an embedded NUL) never match.
TEST(AttributeSource, ANameAsTextFindsWhatTheStringFinds) {
    AttributeSource source;
    source.Receive(Attribute("AB", "long"));
    // The length of 3 keeps the bytes after the NUL. This name and "A" look the same as C strings
    // but are two entries, and a lookup of "A" has to give "short", not "nul".
    source.Receive(Attribute(Common::string("A\0Z", 3), "nul"));
    source.Receive(Attribute("A", "short"));
    source.Receive(Attribute("", "empty"));
    // The names that are absent, "ABC", "B" and "Z", matter too: both forms of the lookup must
    // give the same default.
    for (const char* name : {"A", "AB", "ABC", "B", "", "Z"}) {
        const Common::string key(name);
        EXPECT_EQ(source.hasAttribute(key), source.hasAttribute(name)) << name;
        EXPECT_EQ(std::string(source.getValueFor(key).c_str()), std::string(source.getValueFor(name).c_str())) << name;
        EXPECT_TRUE(source.getPublicValueFor(key) == source.getPublicValueFor(name)) << name;
    }
    EXPECT_EQ(Common::string("short"), source.getValueFor("A"));
    EXPECT_EQ(Common::string("empty"), source.getValueFor(""));
    EXPECT_FALSE(source.hasAttribute("ABC"));
    EXPECT_TRUE(source.getPublicValueFor("ABC") == AttributeValue());

    Core::PrivateAttributeSource hidden;
    // The longer name goes in first, so a lookup of "A" that accepted a prefix match could wrongly
    // give 2.
    hidden.ReceivePrivateAttribute(Core::PrivateAttribute("AB", Common::Any(2u)));
    hidden.ReceivePrivateAttribute(Core::PrivateAttribute("A", Common::Any(1u)));
    EXPECT_EQ(1u, hidden.getPrivateValueFor("A").value<unsigned int>());
    EXPECT_EQ(2u, hidden.getPrivateValueFor("AB").value<unsigned int>());
    EXPECT_FALSE(hidden.hasPrivateAttribute("ABC"));
    EXPECT_TRUE(hidden.hasPrivateAttribute("AB"));
}

// The pairs of a source as "name=value" lines, in the order it walks them.
std::vector<std::string> pairsOf(const AttributeSource& source) {
    // Passing the size keeps what follows a NUL in a name; otherwise "ATTR_NAME_T" and
    // "ATTR_NAME_T\0X" would print as the same name and hide a mix-up.
    std::vector<std::string> seen;
    for (AttributeSource::const_iterator it = source.beginAttribute(); it != source.endAttribute(); ++it)
        seen.push_back(std::string((*it).first.c_str(), (*it).first.size()) + "=" +
                       Common::string((*it).second).c_str());
    return seen;
}

// Gives the same line format as the overload for a source, so the two results can be compared
// directly, order included.
std::vector<std::string> pairsOf(const Core::AttributeMap& map) {
    std::vector<std::string> seen;
    for (Core::AttributeMap::const_iterator it = map.begin(); it != map.end(); ++it)
        seen.push_back(std::string((*it).first.c_str(), (*it).first.size()) + "=" +
                       Common::string((*it).second).c_str());
    return seen;
}

// A source past a few pairs places names by halving and finds them by a hash: after every change
// it holds what the map it stands for holds, in the same order, and finds what the map finds,
// across names that share long prefixes or long endings, names that sort equal up to an embedded
// NUL, enough names to outgrow the table twice, removals, copies and assignments.
TEST(AttributeSource, AManyPairSourceHoldsAndFindsWhatItsMapWould) {
    std::vector<Common::string> names;
    for (const char* name :
         {"ATTR_NAME_TYPE", "ATTR_NAME_STATUS", "ATTR_NAME_A", "ATTR_NAME_UNIQUE_ID", "ATTR_NAME_B", "ATTR_NAME_",
          "ATTR_NAME_TYPES", "ATTR_NAME_S", "Z", "", "ATTR_NAME_AB", "ATTR_NAME_T", "FIRST_ENDS_WITH_THE_SAME_SIXTEEN",
          "OTHER_ENDS_WITH_THE_SAME_SIXTEEN", "A_ENDS_WITH_THE_SAME_SIXTEEN"})
        names.push_back(Common::string(name));
    // The length is 11 letters of ATTR_NAME_T, the NUL and one more byte: 13. The name ending in X
    // is added before the one ending in A, so the source has to put them in order.
    names.push_back(Common::string("ATTR_NAME_T\0X", 13));
    names.push_back(Common::string("ATTR_NAME_T\0A", 13));
    for (int i = 0; i < 20; ++i) names.push_back(Common::string(("ATTR_NAME_GROWN_" + std::to_string(i)).c_str()));

    AttributeSource source;
    Core::AttributeMap expected;
    auto same = [&](const AttributeSource& checked, const Core::AttributeMap& model, const char* step) {
        // A failed ASSERT leaves only this lambda, so the lookups of that step are skipped while
        // the test itself goes on.
        ASSERT_EQ(pairsOf(model), pairsOf(checked)) << step;
        for (const Common::string& name : names) {
            const bool present = model.find(name) != model.end();
            EXPECT_EQ(present, checked.hasAttribute(name)) << step << " " << name.c_str();
            const Common::string text = present ? Common::string((*model.find(name)).second) : Common::string();
            EXPECT_EQ(text, checked.getValueFor(name)) << step << " " << name.c_str();
            // For an absent name the text is empty and the expected answer is false, so empty text
            // must not count as a match.
            EXPECT_EQ(present, checked.hasValueText(name, text.c_str(), text.size())) << step << " " << name.c_str();
            // As text, a name is what comes before its first NUL.
            const Common::string prefix(name.c_str());
            // The two forms can disagree. Once "ATTR_NAME_T" is cleared, "ATTR_NAME_T\0A" is still
            // found as a string, but as text it becomes "ATTR_NAME_T" and must not be found.
            const bool prefixPresent = model.find(prefix) != model.end();
            EXPECT_EQ(prefixPresent, checked.hasAttribute(name.c_str())) << step << " " << name.c_str();
            EXPECT_EQ(prefixPresent, checked.valueFor(name.c_str()) != nullptr) << step << " " << name.c_str();
        }
    };
    unsigned int step = 0;
    // The names come to 15 + 2 + 20 = 37, and every step looks up all of them, so those not yet
    // received are checked as absent.
    for (const Common::string& name : names) {
        const std::string value = "v" + std::to_string(step++);
        source.Receive(Attribute(name, value.c_str()));
        expected.insert(Attribute(name, value.c_str()));
        same(source, expected, "receive");
    }
    for (std::size_t i = 0; i < names.size(); i += 3) {
        source.Receive(Attribute(names[i], "again"));
        // The model's insert has to overwrite the old value, unlike std::map::insert, or it would
        // fall behind the source.
        expected.insert(Attribute(names[i], "again"));
    }
    same(source, expected, "replace");

    // Taken together with the two copies of the source, so all three record the state before the
    // removals.
    const Core::AttributeMap atCopy = expected;
    const AttributeSource copied(source);
    AttributeSource assigned;
    // This entry must be gone after the assignment, which replaces the contents and does not merge
    // them.
    assigned.Receive(Attribute("old", "old"));
    assigned = source;
    // Takes out the odd positions, 18 of the 37 names, and checks after each one that the rest can
    // still be found.
    for (std::size_t i = 1; i < names.size(); i += 2) {
        source.Clear(names[i]);
        expected.erase(names[i]);
        same(source, expected, "clear");
    }
    source.Receive(Attribute(names[1], "back"));
    expected.insert(Attribute(names[1], "back"));
    same(source, expected, "back");

    // Compared only now, after the source has lost and regained names, so storage wrongly shared
    // with the copies would show.
    same(copied, atCopy, "copy");
    same(assigned, atCopy, "assignment");

    source.Clear();
    expected = Core::AttributeMap();
    same(source, expected, "emptied");
    // A first name after emptying shows that nothing left from the earlier contents disturbs the
    // order or the lookup.
    source.Receive(Attribute("B", "1"));
    expected.insert(Attribute("B", "1"));
    same(source, expected, "after emptying");
}

// Replacing a value keeps one entry per name, in name order, and a copy made before the
// replacement keeps the old value.
TEST(AttributeSource, ReplacingAValueLeavesCopiesAndOrderAlone) {
    AttributeSource source;
    for (const char* name : {"C", "A", "B"}) source.Receive(Attribute(name, name));
    const AttributeSource before(source);
    // The new value also changes the held type, from text to unsigned int, while the entry keeps
    // its place between A and C.
    source.Receive(Attribute("B", AttributeValue(9u)));
    source.Receive(Attribute("A", "a2"));
    std::vector<std::string> seen;
    for (AttributeSource::const_iterator it = source.beginAttribute(); it != source.endAttribute(); ++it)
        seen.push_back(std::string((*it).first.c_str()) + "=" + Common::string((*it).second).c_str());
    EXPECT_EQ((std::vector<std::string>{"A=a2", "B=9", "C=C"}), seen);
    EXPECT_TRUE(source.getPublicValueFor("B") == AttributeValue(9u));
    EXPECT_EQ(Common::string("B"), before.getValueFor("B"));
    EXPECT_EQ(Common::string("A"), before.getValueFor("A"));
}

TEST(AttributePublisher, EmptyTextIsSuppressedUnlessAsked) {
    AttributeSource source;
    source.Receive(Attribute("NAME", "kept"));
    // With false as the last argument an empty text is dropped, so the earlier value stays; with
    // true, as further down, it overwrites.
    Core::AttributePublisher::Publish(source, Attribute("NAME", ""), false);
    EXPECT_EQ(Common::string("kept"), source.getValueFor("NAME"));
    // Zero is not empty: its text is "0", so it is published even without asking.
    Core::AttributePublisher::Publish(source, Attribute("ZERO", AttributeValue(0u)), false);
    EXPECT_EQ(Common::string("0"), source.getValueFor("ZERO"));
    Core::AttributePublisher::Publish(source, Attribute("NAME", ""), true);
    EXPECT_TRUE(source.hasAttribute("NAME"));
    EXPECT_EQ(Common::string(""), source.getValueFor("NAME"));
}

class CountingSource : public AttributeSource {
public:
    int received = 0;
    // Declaring this overload hides the other Receive overloads of the base, and the using
    // declaration brings them back so that a whole source can be passed.
    void Receive(const Attribute& attribute) override {
        ++received;
        AttributeSource::Receive(attribute);
    }
    using AttributeSource::Receive;
};

TEST(AttributeSource, MergingASourceGoesThroughTheOverride) {
    AttributeSource other;
    other.Receive(Attribute("A", "1"));
    other.Receive(Attribute("B", "2"));
    CountingSource target;
    target.Receive(Attribute("C", "3"));
    // Receiving "C" has already raised the counter to 1, so it is reset to count the merge alone.
    target.received = 0;
    target.Receive(other);
    // One call for each of A and B: the merge hands every attribute to the virtual Receive, so a
    // derived class sees them all. "C" stays, as merging does not clear the target.
    EXPECT_EQ(2, target.received);
    EXPECT_EQ(Common::string("3"), target.getValueFor("C"));
    EXPECT_EQ(Common::string("2"), target.getValueFor("B"));
}

TEST(PrivateAttributeSource, HoldsTypedValues) {
    Core::PrivateAttributeSource source;
    source.ReceivePrivateAttribute(Core::PrivateAttribute("RATIO", Common::Any(50u)));
    EXPECT_TRUE(source.hasPrivateAttribute("RATIO"));
    EXPECT_EQ(50u, source.getPrivateValueFor("RATIO").value<unsigned int>());
    // The stored type must match exactly: 50u read as int is not converted but gives the default
    // 0.
    EXPECT_EQ(0, source.getPrivateValueFor("RATIO").value<int>());
    EXPECT_EQ(Common::string(""), source.getPrivateValueFor("ABSENT").toString());
    source.ClearPrivateAttribute(Common::string("RATIO"));
    EXPECT_FALSE(source.hasPrivateAttribute("RATIO"));
}

TEST(AttributeComposite, ChildrenAreSharedAndRemovedByIdentity) {
    Common::shared_ptr<AttributeComposite> root(new AttributeComposite("ROOT", AttributeValue("r")));
    Common::shared_ptr<AttributeComposite> a(new AttributeComposite("A", AttributeValue(1u)));
    Common::shared_ptr<AttributeComposite> lookalike(new AttributeComposite("A", AttributeValue(1u)));
    root->Receive(a);
    root->Receive(a);
    // The lookalike has the same name and value but is another object, so nothing is removed and
    // the end iterator comes back.
    EXPECT_TRUE(root->clear(lookalike) == root->endChild());
    int count = 0;
    for (AttributeComposite::ChildIterator it = root->beginChild(); it != root->endChild(); ++it) ++count;
    // The same child was received twice and is kept twice; the children are not made unique.
    EXPECT_EQ(2, count);
    // Takes out one of the two entries, so `a` is still the first child afterwards.
    root->clear(a);
    AttributeComposite copy(*root);
    // The copy holds the same child object, not a clone, so a change made to the child through one
    // parent shows through the other.
    EXPECT_TRUE((*copy.beginChild()).get() == a.get());
    EXPECT_EQ(Common::string("ROOT"), copy.first);

    const AttributeValue held(root);
    // Two values made from one pointer are equal, while values that hold different nodes are not.
    EXPECT_TRUE(held == AttributeValue(root));
    EXPECT_FALSE(held == AttributeValue(a));
    EXPECT_FALSE(Common::string(held).empty());
}

}  // namespace
