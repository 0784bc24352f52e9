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

TEST(AttributeCollections, ListValuedAttributesCompareAsCollections) {
    struct Case {
        ValueList left, right;
        bool equal;
    } cases[] = {
        {listOf({}), listOf({}), true},
        {listOf({1, 2, 3}), listOf({1, 2, 3}), true},
        {listOf({1, 2, 3}), listOf({3, 1, 2}), true},  // order is not compared
        {listOf({1, 2}), listOf({1, 2, 3}), false},
        {listOf({1, 2, 4}), listOf({1, 2, 3}), false},
        {listOf({1, 1, 2}), listOf({1, 2, 3}), true},  // each left element found on the right
        {listOf({1, 2, 3}), listOf({1, 1, 2}), false},
    };
    for (const Case& c : cases) {
        Core::AttributeValue left(c.left), right(c.right);
        EXPECT_EQ(c.equal, left == right) << Common::string(left).c_str() << " vs " << Common::string(right).c_str();
    }
}

TEST(AttributeCollections, ListOfTextsDoesNotEqualListOfNumbersWithTheSameText) {
    ValueList texts;
    texts.push_back(Core::AttributeValue(Common::string("1")));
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
    onePairMore[Common::string("c")] = Core::AttributeValue(2u);

    EXPECT_TRUE(Core::AttributeValue(base) == Core::AttributeValue(same));
    EXPECT_FALSE(Core::AttributeValue(base) == Core::AttributeValue(otherValue));
    EXPECT_FALSE(Core::AttributeValue(base) == Core::AttributeValue(onePairMore));
    EXPECT_TRUE(Core::AttributeValue(ValueMap()) == Core::AttributeValue(ValueMap()));
}

}  // namespace
