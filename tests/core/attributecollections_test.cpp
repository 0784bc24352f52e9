/*
 * Checks equality of attribute values that hold lists or maps. Plain collections are built first,
 * wrapped in AttributeValue and then compared: lists by length, order and held type, maps by their
 * pairs.
 */
#include <gtest/gtest.h>

#include "core/attributevalue.h"

namespace {

typedef Common::list<Core::AttributeValue> ValueList;
typedef Common::map<Common::string, Core::AttributeValue> ValueMap;

ValueList listOf(std::initializer_list<unsigned int> numbers) {
    ValueList out;
    for (unsigned int n : numbers) out.push_back(Core::AttributeValue(n));
    return out;
}

// Equal lists hold equal values in the same order, whichever side is asked.
TEST(AttributeCollections, ListValuedAttributesCompareInOrder) {
    // The rows catch comparisons that take a short cut. {1, 2, 3} against {3, 1, 2} catches one
    // that ignores order, {1, 2} against {1, 2, 3} one that stops at the shorter end, and {1, 1,
    // 2} against {1, 2, 3} one that only looks up each left element on the right.
    struct Case {
        ValueList left, right;
        bool equal;
    } cases[] = {
        {listOf({}), listOf({}), true},
        {listOf({1, 2, 3}), listOf({1, 2, 3}), true},
        {listOf({1, 2, 3}), listOf({3, 1, 2}), false},
        {listOf({1, 2}), listOf({1, 2, 3}), false},
        {listOf({1, 2, 4}), listOf({1, 2, 3}), false},
        {listOf({1, 1, 2}), listOf({1, 2, 3}), false},
        {listOf({1, 1, 2}), listOf({1, 2, 2}), false},
    };
    for (const Case& c : cases) {
        Core::AttributeValue left(c.left), right(c.right);
        EXPECT_EQ(c.equal, left == right) << Common::string(left).c_str() << " vs " << Common::string(right).c_str();
        EXPECT_EQ(c.equal, right == left) << Common::string(right).c_str() << " vs " << Common::string(left).c_str();
        EXPECT_NE(c.equal, left != right);
    }
}

TEST(AttributeCollections, ListOfTextsDoesNotEqualListOfNumbersWithTheSameText) {
    ValueList texts;
    texts.push_back(Core::AttributeValue(Common::string("1")));
    // Both elements read as "1", but one holds a string and the other an unsigned int.
    EXPECT_FALSE(Core::AttributeValue(texts) == Core::AttributeValue(listOf({1})));
}

TEST(AttributeCollections, MapValuedAttributesCompareBySetsOfPairs) {
    ValueMap base;
    base[Common::string("a")] = Core::AttributeValue(1u);
    base[Common::string("b")] = Core::AttributeValue(2u);

    ValueMap same = base;
    ValueMap otherValue = base;
    otherValue[Common::string("b")] = Core::AttributeValue(3u);
    ValueMap onePairMore = base;
    // Every pair of `base` is also in this map, so a check that only walks the smaller map would
    // call them equal.
    onePairMore[Common::string("c")] = Core::AttributeValue(2u);

    EXPECT_TRUE(Core::AttributeValue(base) == Core::AttributeValue(same));
    EXPECT_FALSE(Core::AttributeValue(base) == Core::AttributeValue(otherValue));
    EXPECT_FALSE(Core::AttributeValue(base) == Core::AttributeValue(onePairMore));
    EXPECT_TRUE(Core::AttributeValue(ValueMap()) == Core::AttributeValue(ValueMap()));
}

}  // namespace
