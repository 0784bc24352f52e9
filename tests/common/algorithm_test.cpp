/*
 * Tests the find, sort, swap, make_pair and sameSequence templates, the list's own sort and the
 * bitset. For the sorts, parse turns a short text into Tagged elements and tagsOf turns the result
 * back into text, so one string comparison checks a whole ordering. The tags reveal what became of
 * equal keys, and the counting predicates how often the sort compared. The tests share no state
 * and can run in any order.
 */
#include "common/ctlalgorithm.h"
#include "common/ctlbitset.h"
#include "common/ctllist.h"
#include "common/ctlstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An element sorted by key; the tag tells equal keys apart.
struct Tagged {
    Tagged() : key(0), tag('?') {}
    Tagged(int k, char t) : key(k), tag(t) {}
    // Looks at the key alone, while operator== also looks at the tag: 1a and 1b are unequal
    // although neither is less than the other.
    bool operator<(const Tagged& other) const { return key < other.key; }
    bool operator==(const Tagged& other) const { return key == other.key && tag == other.tag; }
    int key;
    char tag;
};

std::string tagsOf(const std::vector<Tagged>& values) {
    std::string tags;
    for (const Tagged& v : values) tags += v.tag;
    return tags;
}

// Predicate taken by value, so its counter lives outside the copies.
struct CountingLess {
    explicit CountingLess(int* calls) : m_calls(calls) {}
    bool operator()(const Tagged& a, const Tagged& b) const {
        ++*m_calls;
        return a.key < b.key;
    }
    int* m_calls;
};

// True for equal keys as well, which std::sort would not permit; with Common::sort it makes equal
// neighbours count as already ordered.
struct CountingLessOrEqual {
    explicit CountingLessOrEqual(int* calls) : m_calls(calls) {}
    bool operator()(const Tagged& a, const Tagged& b) const {
        ++*m_calls;
        return a.key <= b.key;
    }
    int* m_calls;
};

std::vector<Tagged> parse(const char* text) {
    // "1a 0b" -> {(1,'a'), (0,'b')}
    std::vector<Tagged> values;
    // An element takes two characters, a one-digit key and its tag: the ++p in the body passes the
    // digit, the loop's own ++p the tag. A digit must therefore have a tag after it.
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') continue;
        values.push_back(Tagged(p[0] - '0', p[1]));
        ++p;
    }
    return values;
}

TEST(FindTest, ReturnsTheFirstOfSeveralEqualElements) {
    Common::list<int> list;
    for (int v : {4, 7, 7, 2}) list.push_back(v);
    Common::list<int>::iterator found = Common::find(list.begin(), list.end(), 7);
    Common::list<int>::iterator second = list.begin();
    ++second;
    EXPECT_TRUE(found == second);
    EXPECT_TRUE(Common::find(list.begin(), list.end(), 5) == list.end());
    EXPECT_TRUE(Common::find(list.end(), list.end(), 4) == list.end());
}

TEST(FindTest, VisitsOnlyTheGivenRangeOfAnArray) {
    const int values[] = {1, 2, 3, 9};
    // The 9 sits at index 3, just past this range, so the result is the range's end and means not
    // found.
    EXPECT_EQ(Common::find(values, values + 3, 9), values + 3);
    EXPECT_EQ(Common::find(values + 1, values + 4, 3), values + 2);
}

TEST(SortTest, OrdersAndAlwaysMakesAllComparisons) {
    struct Case {
        const char* input;
        const char* expectedTags;
        int expectedCalls;
    };
    // The counts are n * (n - 1) / 2 whatever the input order: 3 elements take 3 comparisons and 4
    // take 6. A sort that stopped early on ordered input would fail the 1a 2b 3c 4d case.
    const Case cases[] = {
        {"", "", 0}, {"5a", "a", 0}, {"3a 1b 2c", "bca", 3}, {"1a 2b 3c 4d", "abcd", 6}, {"4a 3b 2c 1d", "dcba", 6},
    };
    for (const Case& c : cases) {
        std::vector<Tagged> values = parse(c.input);
        int calls = 0;
        Common::sort(values.begin(), values.end(), CountingLess(&calls));
        EXPECT_EQ(tagsOf(values), c.expectedTags) << c.input;
        EXPECT_EQ(calls, c.expectedCalls) << c.input;
    }
}

TEST(SortTest, EqualKeysUnderAStrictPredicateComeOutInTheExchangeOrder) {
    struct Case {
        const char* input;
        const char* expectedTags;
    };
    // Equal keys come out reversed, as happens when neighbours are exchanged whenever the
    // predicate is false. For 1a 0b 1c, a and b change places, then a and c, because 1 < 1 is
    // false; b before c then stays: bca.
    const Case cases[] = {
        {"1a 1b", "ba"}, {"1a 1b 1c", "cba"}, {"1a 0b 1c", "bca"}, {"2a 1b 2c 1d", "dbca"}, {"0a 1b 1c 0d", "dacb"},
    };
    for (const Case& c : cases) {
        std::vector<Tagged> values = parse(c.input);
        int calls = 0;
        Common::sort(values.begin(), values.end(), CountingLess(&calls));
        EXPECT_EQ(tagsOf(values), c.expectedTags) << c.input;
    }
}

TEST(SortTest, APredicateTrueForEqualKeysKeepsTheirOrder) {
    std::vector<Tagged> values = parse("1a 0b 1c 0d");
    int calls = 0;
    Common::sort(values.begin(), values.end(), CountingLessOrEqual(&calls));
    // b stays before d and a before c. The strict predicate would reverse both pairs and give
    // dbca.
    EXPECT_EQ(tagsOf(values), "bdac");
    EXPECT_EQ(calls, 6);
}

TEST(SortTest, SortsAPlainArrayRange) {
    int values[] = {9, 3, 1, 2, 0};
    // The end is exclusive: the 0 at index 4 belongs in front by value, but must stay where it is.
    Common::sort(values, values + 4, Common::LessThanPredicate<int>());
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{1, 2, 3, 9, 0}));
}

TEST(SortTest, ExchangesValuesAndLeavesNodesInPlace) {
    Common::list<Tagged> list;
    for (const Tagged& t : parse("3a 1b 2c")) list.push_back(t);
    Common::list<Tagged>::iterator first = list.begin();
    Common::list<Tagged>::iterator last = --list.end();
    int calls = 0;
    Common::sort(list.begin(), list.end(), CountingLess(&calls));
    // The iterators still name the first and last node, which now hold 1b and 3a: the values
    // moved, not the nodes.
    EXPECT_EQ(first->tag, 'b');
    EXPECT_EQ(last->tag, 'a');
    EXPECT_TRUE(first == list.begin());
}

TEST(ListSortTest, MemberSortOrdersAscendingByLessThan) {
    struct Case {
        const char* input;
        const char* expectedTags;
    };
    const Case cases[] = {
        {"", ""},
        {"7a", "a"},
        {"3a 1b 2c", "bca"},
        {"1a 1b", "ba"},
    };
    for (const Case& c : cases) {
        Common::list<Tagged> list;
        for (const Tagged& t : parse(c.input)) list.push_back(t);
        Common::list<Tagged>::iterator firstNode = list.begin();
        // Without a predicate the order comes from the elements' operator<, so 1a 1b is reversed
        // here too.
        list.sort();
        std::vector<Tagged> result;
        for (Common::list<Tagged>::const_iterator it = list.begin(); it != list.end(); ++it) result.push_back(*it);
        EXPECT_EQ(tagsOf(result), c.expectedTags) << c.input;
        EXPECT_TRUE(firstNode == list.begin()) << c.input;
    }
}

TEST(SwapTest, ExchangesValues) {
    Common::string a("left"), b("right");
    Common::swap(a, b);
    EXPECT_TRUE(a == "right");
    EXPECT_TRUE(b == "left");

    int x = 1, y = 2;
    Common::swap(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);

    // Texts past the in-place limit of the standard string, and an element exchanged with itself.
    std::string longer(40, 'l'), other(50, 'o');
    Common::swap(longer, other);
    EXPECT_EQ(longer, std::string(50, 'o'));
    EXPECT_EQ(other, std::string(40, 'l'));
    Common::swap(longer, longer);
    EXPECT_EQ(longer, std::string(50, 'o'));
}

TEST(MakePairTest, BuildsAPairOfTheArgumentTypes) {
    Common::pair<const char*, const char*> texts = Common::make_pair("a", "bc");
    EXPECT_STREQ(texts.second, "bc");
    Common::pair<unsigned char, Common::string> entry =
        Common::make_pair(static_cast<unsigned char>(3), Common::string("x"));
    EXPECT_EQ(entry.first, 3);
    EXPECT_TRUE(entry.second == "x");
}

TEST(SameSequenceTest, ComparesSizeAndTheElementsInOrder) {
    auto listOf = [](std::initializer_list<int> values) {
        Common::list<int> list;
        for (int v : values) list.push_back(v);
        return list;
    };
    struct Case {
        Common::list<int> left;
        Common::list<int> right;
        bool expected;
    };
    // The unequal cases are the same values in another order, the same distinct values with other
    // repeats, different values at equal size, and a list that is a prefix of the other.
    const Case cases[] = {
        {listOf({1, 2, 3}), listOf({1, 2, 3}), true},  {listOf({1, 2, 3}), listOf({3, 1, 2}), false},
        {listOf({1, 1, 2}), listOf({1, 2, 2}), false}, {listOf({1, 1, 2}), listOf({1, 2, 3}), false},
        {listOf({1, 2}), listOf({1, 2, 3}), false},    {listOf({}), listOf({}), true},
    };
    // Both ways round: the relation is symmetric.
    for (const Case& c : cases) {
        EXPECT_EQ(Common::sameSequence(c.left, c.right), c.expected);
        EXPECT_EQ(Common::sameSequence(c.right, c.left), c.expected);
    }
}

TEST(BitsetTest, NumberConstructorTakesLittleEndianBytes) {
    // 0x1234 has bits 2, 4, 5, 9 and 12 set, which makes five.
    Common::bitset<16> bits(0x1234u);
    EXPECT_EQ(bits.count(), 5u);
    EXPECT_TRUE(bits.test(2));
    EXPECT_FALSE(bits.test(0));
    EXPECT_TRUE(bits.test(12));
    EXPECT_FALSE(bits.test(16));
    EXPECT_EQ(bits.size(), 16u);

    Common::bitset<16> dropped((1u << 16) + 1u);
    EXPECT_EQ(dropped.count(), 1u);
    EXPECT_TRUE(dropped.test(0));
}

TEST(BitsetTest, ByteConstructorCopiesAtMostTheSetsBytes) {
    const unsigned char four[] = {0x01, 0x80, 0x00, 0xFF};
    // Bit n is bit n % 8 of byte n / 8: 0x80 in byte 1 gives bit 15, 0xFF in byte 3 gives bits 24
    // to 31. The count is 1 + 1 + 0 + 8 = 10.
    Common::bitset<128> small(four, 4);
    EXPECT_EQ(small.count(), 10u);
    EXPECT_TRUE(small.test(0));
    EXPECT_TRUE(small.test(15));
    EXPECT_TRUE(small.test(31));
    EXPECT_FALSE(small.test(32));

    unsigned char twenty[20];
    for (unsigned char& b : twenty) b = 0xFF;
    // 20 bytes are 160 bits; the 32 that do not fit must be ignored.
    Common::bitset<128> large(twenty, 20);
    EXPECT_EQ(large.count(), 128u);
    EXPECT_FALSE(large.test(128));
}

TEST(BitsetTest, OrAndReset) {
    const unsigned char low[] = {0x0F};
    const unsigned char high[] = {0x00, 0x00, 0xF0};
    Common::bitset<128> a(low, 1), b(high, 3);
    // a holds bits 0 to 3 and b bits 20 to 23, the upper half of byte 2, so the union has eight
    // and bit 19 stays clear.
    a |= b;
    EXPECT_EQ(a.count(), 8u);
    EXPECT_TRUE(a.test(3));
    EXPECT_TRUE(a.test(23));
    EXPECT_FALSE(a.test(19));
    EXPECT_EQ(b.count(), 4u);
    EXPECT_EQ(a.reset().count(), 0u);
    Common::bitset<128> empty;
    EXPECT_EQ(empty.count(), 0u);
}

}  // namespace
