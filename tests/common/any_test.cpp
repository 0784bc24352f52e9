/*
 * Pins down how Any, a holder for one value of varying type, behaves when it is built, copied,
 * assigned, compared and shown as text. A value goes in with its exact type and comes back through
 * value<T>(), an implicit conversion or held<T>(); asking value<T>() for another type gives a
 * value-initialised T. The doubles and the operators below supply the equality and string
 * conversion that Any applies to what it holds. FragileValue's static switch must be off again
 * when its test ends.
 */
#include "common/ctlany.h"

#include "common/ctlalgorithm.h"
#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

// Stands in for an attribute value: one Any, compared and shown through it.
struct AttributeValueDouble {
    AttributeValueDouble() {}
    explicit AttributeValueDouble(const Common::Any& value) : inner(value) {}
    bool operator==(const AttributeValueDouble& other) const { return inner == other.inner; }
    operator Common::string() const { return inner.toString(); }
    Common::Any inner;
};

// A value whose copy can be made to fail, as a failing allocation would.
struct FragileValue {
    static bool s_failCopies;
    FragileValue() {}
    // Declaring this copy constructor leaves the type without an implicit move constructor, so
    // moving a FragileValue runs it too and can throw.
    FragileValue(const FragileValue&) {
        if (s_failCopies) throw std::bad_alloc();
    }
    bool operator==(const FragileValue&) const { return true; }
    operator Common::string() const { return Common::string("fragile"); }
};
bool FragileValue::s_failCopies = false;

struct Command {};

typedef Common::list<AttributeValueDouble> ValueList;
typedef Common::map<Common::string, AttributeValueDouble> ValueMap;
typedef Common::map<unsigned short, unsigned short> ShortMap;

// The holders compare lists and maps with the equality the attribute-value
// owner supplies; these stand in for it.
bool operator==(const ValueList& left, const ValueList& right) {
    ValueList::const_iterator l = left.begin();
    ValueList::const_iterator r = right.begin();
    for (; l != left.end() && r != right.end(); ++l, ++r) {
        if (!(*l == *r)) return false;
    }
    // Both lists must end together; otherwise a list would equal a longer one that starts with the
    // same elements.
    return !(l != left.end()) && !(r != right.end());
}

bool operator==(const ValueMap& left, const ValueMap& right) {
    // With equal sizes r cannot run past its end in the loop, which tests l alone. Entries are
    // paired by position, so both maps must visit equal keys in the same order.
    if (left.size() != right.size()) return false;
    for (ValueMap::const_iterator l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
        if (!(l->first == r->first) || !(l->second == r->second)) return false;
    }
    return true;
}

std::string text(const Common::Any& any) { return any.toString().c_str(); }

TEST(Any, EmptyAnyHasEmptyTextAndValueInitialisedValues) {
    Common::Any empty;
    EXPECT_EQ("", text(empty));
    EXPECT_EQ(0u, empty.value<unsigned int>());
    EXPECT_EQ(0u, empty.value<unsigned long long>());
    EXPECT_EQ(nullptr, empty.value<Command*>());
    EXPECT_TRUE(empty.value<ValueList>().empty());
    unsigned short viaConversion = empty;
    EXPECT_EQ(0, viaConversion);
}

TEST(Any, EmptyAnysEqualNothing) {
    Common::Any a;
    Common::Any b;
    Common::Any five(5);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    // Equality needs a value on both sides, so an empty Any differs even from itself, much like
    // NaN.
    EXPECT_FALSE(a == a);
    EXPECT_FALSE(a == five);
    EXPECT_FALSE(five == a);
    EXPECT_TRUE(five == Common::Any(5));
    EXPECT_FALSE(five != Common::Any(5));
}

TEST(Any, ValuesComeBackOnlyAsTheirExactType) {
    Common::Any asInt(5);
    Common::Any asUnsigned(5u);
    Common::Any asByte(static_cast<unsigned char>(7));
    Common::Any asShort(static_cast<unsigned short>(9));
    Common::Any asWide(0x123456789ULL);

    EXPECT_FALSE(asInt == asUnsigned);
    // No numeric conversion takes place: the held int 5 asked for as unsigned int gives 0.
    // Likewise 0x123456789 below gives 0 and is not cut to 0x23456789.
    EXPECT_EQ(0u, asInt.value<unsigned int>());
    EXPECT_EQ(5u, asUnsigned.value<unsigned int>());
    EXPECT_EQ(0, asByte.value<unsigned short>());
    EXPECT_EQ(7, asByte.value<unsigned char>());
    unsigned short shortValue = asShort;
    EXPECT_EQ(9, shortValue);
    unsigned long long wide = asWide;
    EXPECT_EQ(0x123456789ULL, wide);
    EXPECT_EQ(0u, asWide.value<unsigned int>());
}

TEST(Any, TextComesFromTheConversionOfTheHeldValue) {
    // An int is shown as unsigned, so -2 becomes 2^32 - 2, and an unsigned char appears as a
    // number, not a character. The last case passes two levels: the outer Any converts the double,
    // which asks its inner Any for the text.
    struct Case {
        Common::Any value;
        const char* expected;
    } cases[] = {
        {Common::Any(-2), "4294967294"},
        {Common::Any(static_cast<unsigned char>(200)), "200"},
        {Common::Any(18446744073709551615ULL), "18446744073709551615"},
        {Common::Any(Common::string("text")), "text"},
        {Common::Any(std::string("standard")), "standard"},
        {Common::Any(AttributeValueDouble(Common::Any(12u))), "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, text(c.value));
}

TEST(Any, TextPointersAreHeldNotCopied) {
    char first[] = "same";
    char second[] = "same";
    Common::Any a(static_cast<const char*>(first));
    Common::Any b(static_cast<const char*>(second));
    Common::Any c(static_cast<const char*>(first));
    Common::Any mutableFirst(static_cast<char*>(first));

    // Pointers compare by address and type: equal text in two arrays does not help, nor does the
    // same address held as char* instead of const char*.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a == mutableFirst);
    EXPECT_EQ(static_cast<const char*>(first), a.value<const char*>());

    // The text is read through the pointer when it is asked for, so the array must still exist
    // whenever the Any is shown.
    first[0] = 'g';
    EXPECT_EQ("game", text(a));
    EXPECT_EQ("game", text(mutableFirst));
}

TEST(Any, LiteralIsHeldAsConstCharPointer) {
    const char* literal = "literal";
    Common::Any any = literal;
    Common::Any fromArray("array");
    EXPECT_EQ(literal, any.value<const char*>());
    EXPECT_EQ("array", text(fromArray));
    EXPECT_NE(nullptr, fromArray.value<const char*>());
}

TEST(Any, EqualStringsAreEqualAndCopiesAreIndependent) {
    Common::Any a(Common::string("controller"));
    Common::Any b(Common::string("controller"));
    EXPECT_TRUE(a == b);

    Common::Any copy(a);
    a = Common::string("drive");
    EXPECT_EQ("controller", text(copy));
    EXPECT_EQ("drive", text(a));
    EXPECT_FALSE(a == copy);
}

TEST(Any, AHeldStringOutlivesTheCopiesItWasMadeFromAndTheirChanges) {
    Common::Any* first = new Common::Any(Common::string("logical drive"));
    Common::Any second(*first);
    Common::Any third;
    third = second;
    // second was copied from first and third from second; deleting first must not take their
    // string along.
    delete first;
    EXPECT_EQ("logical drive", text(second));
    second = 3;
    EXPECT_EQ("logical drive", text(third));
    EXPECT_EQ(3, second.value<int>());

    Common::Any fourth(third);
    third = Common::Any();
    EXPECT_EQ("", text(third));
    EXPECT_EQ("logical drive", text(fourth));
    // Self-assignment must not drop the string before it has been copied.
    fourth = fourth;
    ASSERT_NE(nullptr, fourth.held<Common::string>());
    EXPECT_STREQ("logical drive", fourth.held<Common::string>()->c_str());
}

TEST(Any, AssignmentFromAnys) {
    Common::Any target(Common::string("old"));
    Common::Any empty;
    target = empty;
    EXPECT_EQ("", text(target));
    EXPECT_FALSE(target == target);

    Common::Any value(42);
    Common::Any& alias = value;
    value = alias;
    EXPECT_EQ(42, value.value<int>());

    target = value;
    EXPECT_TRUE(target == value);
    target = 7u;
    EXPECT_EQ(7u, target.value<unsigned int>());
    EXPECT_EQ(42, value.value<int>());
}

TEST(Any, HeldAttributeValuesCompareTheirInnerAnys) {
    AttributeValueDouble three(Common::Any(3u));
    AttributeValueDouble alsoThree(Common::Any(3u));
    AttributeValueDouble threeAsInt(Common::Any(3));
    AttributeValueDouble unset;
    unset.inner = Common::Any();

    EXPECT_TRUE(Common::Any(three) == Common::Any(alsoThree));
    EXPECT_FALSE(Common::Any(three) == Common::Any(threeAsInt));
    // holdsUnset is not empty, it holds a double; but the comparison reaches the double's inner
    // Any, which is empty and equals nothing.
    Common::Any holdsUnset(unset);
    EXPECT_FALSE(holdsUnset == holdsUnset);
}

TEST(Any, ContainersAreHeldAsCopies) {
    ValueList list;
    list.push_back(AttributeValueDouble(Common::Any(1u)));
    list.push_back(AttributeValueDouble(Common::Any(2u)));
    Common::Any holdsList(list);
    // Added after the list was stored, so the holder must still give two elements.
    list.push_back(AttributeValueDouble(Common::Any(3u)));

    ValueList back = holdsList;
    EXPECT_EQ(2u, back.size());
    EXPECT_EQ("1 2", text(holdsList));

    ValueMap map;
    map[Common::string("name")] = AttributeValueDouble(Common::Any(Common::string("x")));
    Common::Any holdsMap(map);
    EXPECT_TRUE(holdsMap.value<ValueList>().empty());
    ValueMap mapBack = holdsMap;
    EXPECT_EQ(1u, mapBack.size());
    EXPECT_TRUE(holdsMap == Common::Any(map));
    map[Common::string("other")] = AttributeValueDouble(Common::Any(1u));
    EXPECT_FALSE(holdsMap == Common::Any(map));
}

TEST(Any, ShortMapsAreEqualOnlyToThemselves) {
    ShortMap map;
    map[1] = 2;
    Common::Any a(map);
    Common::Any b(map);
    // Two holders made from one map are unequal although their contents match. ValueList and
    // ValueMap have an operator== above, ShortMap has none.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == a);
    ShortMap back = a;
    EXPECT_EQ(2, back[1]);
}

TEST(Any, HeldSharedPointerSharesItsObject) {
    Common::shared_ptr<int> pointer(new int(4));
    {
        Common::Any a(pointer);
        Common::Any b(a);
        // The three owners are pointer and the copies in a and b. Both holders end with the block,
        // which brings the count back to 1.
        EXPECT_EQ(3, pointer.use_count());
        EXPECT_TRUE(a == b);
        EXPECT_TRUE(a == Common::Any(pointer));
    }
    EXPECT_EQ(1, pointer.use_count());
}

TEST(Any, PointerRequestsOfOtherTypesGiveNull) {
    Common::Any number(1u);
    Command* command = number;
    EXPECT_EQ(nullptr, command);
}

TEST(Any, FailedAssignmentLeavesTheTargetEmpty) {
    // The braces matter: with parentheses this would declare a function named source.
    Common::Any source{FragileValue()};
    Common::Any target(Common::string("old"));

    FragileValue::s_failCopies = true;
    EXPECT_THROW(target = source, std::bad_alloc);
    // The old string is already given up when the copy fails, so the target ends empty and does
    // not fall back to its former value.
    EXPECT_EQ("", text(target));

    Common::Any other(5);
    EXPECT_THROW(other = FragileValue(), std::bad_alloc);
    // Must be off before the last assignment, which has to succeed and shows that source survived
    // the failed copy.
    FragileValue::s_failCopies = false;
    EXPECT_EQ("", text(other));
    EXPECT_FALSE(other == other);

    target = source;
    EXPECT_EQ("fragile", text(target));
}

}  // namespace
