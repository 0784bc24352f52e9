/*
 * Pins down how the map container searches, orders, inserts and copies. Plain number maps cover
 * the visible results, while a key type that counts its comparisons shows how a result was
 * reached: presence is decided by a linear scan with ==, and < only picks the place of a new pair.
 * Those counts live in one global that must be cleared before the step being measured. Further
 * tests cover reading through the end position, allocation, and the difference between == on maps
 * and comparing their contents.
 */
#include "common/ctlalgorithm.h"
#include "common/ctlmap.h"
#include "common/ctlstring.h"
#include "tests/common/containertestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef Common::map<unsigned int, unsigned short> NumberMap;

template <class M>
std::vector<typename M::value_type> entriesOf(const M& m) {
    std::vector<typename M::value_type> entries;
    for (typename M::const_iterator it = m.begin(); it != m.end(); ++it) entries.push_back(*it);
    return entries;
}

std::vector<unsigned int> keysOf(const NumberMap& m) {
    std::vector<unsigned int> keys;
    for (NumberMap::const_iterator it = m.begin(); it != m.end(); ++it) keys.push_back(it->first);
    return keys;
}

// Key whose == looks at the id and whose < looks only at the rank, so the two
// rules can be told apart; counts every comparison and checks its sides.
struct Comparisons {
    // Calls of == and of <, followed by how many of them had a marked key as the left operand.
    int equal = 0;
    int less = 0;
    int searchedLeftOfEqual = 0;
    int searchedLeftOfLess = 0;
};
Comparisons g_comparisons;

struct Key {
    Key() : id(0), rank(0), searched(false) {}
    Key(int i, int r, bool s = false) : id(i), rank(r), searched(s) {}
    bool operator==(const Key& other) const {
        ++g_comparisons.equal;
        g_comparisons.searchedLeftOfEqual += searched ? 1 : 0;
        return id == other.id;
    }
    bool operator<(const Key& other) const {
        ++g_comparisons.less;
        g_comparisons.searchedLeftOfLess += searched ? 1 : 0;
        return rank < other.rank;
    }
    int id;
    int rank;
    bool searched;  // marks the argument key, which a search keeps on the right
};

typedef Common::map<Key, int> KeyMap;

// Makes a marked key, so that the counters can tell on which side of a comparison the map puts its
// argument.
Key searchKey(int id, int rank) { return Key(id, rank, true); }

std::vector<int> idsOf(const KeyMap& m) {
    std::vector<int> ids;
    for (KeyMap::const_iterator it = m.begin(); it != m.end(); ++it) ids.push_back(it->first.id);
    return ids;
}

// Rank equals id here, so both rules agree on these keys. The counts are cleared after the
// inserts, leaving a test to see only the comparisons it causes itself.
KeyMap makeKeyMap(const std::vector<int>& ids) {
    KeyMap m;
    for (int id : ids) m.insert(KeyMap::value_type(Key(id, id), id));
    g_comparisons = Comparisons();
    return m;
}

class MapTest : public ::testing::Test {
protected:
    void SetUp() override { g_comparisons = Comparisons(); }
};

TEST_F(MapTest, InsertIntoEmptyMapGivesTheOnlyPair) {
    NumberMap m;
    Common::pair<NumberMap::iterator, bool> result = m.insert(NumberMap::value_type(4, 40));
    EXPECT_TRUE(result.second);
    EXPECT_TRUE(result.first == m.begin());
    EXPECT_EQ(result.first->second, 40);
    EXPECT_EQ(m.size(), 1u);
}

TEST_F(MapTest, KeysAreKeptInAscendingOrderAndTheResultDesignatesTheNewPair) {
    NumberMap m;
    m.insert(NumberMap::value_type(7, 70));
    m.insert(NumberMap::value_type(3, 30));
    Common::pair<NumberMap::iterator, bool> five = m.insert(NumberMap::value_type(5, 50));
    EXPECT_EQ(keysOf(m), (std::vector<unsigned int>{3, 5, 7}));
    EXPECT_EQ(five.first->first, 5u);
    EXPECT_EQ(five.first->second, 50);
    EXPECT_TRUE(five.second);
}

TEST_F(MapTest, InsertingAPresentKeyReplacesOnlyTheValue) {
    NumberMap m;
    m.insert(NumberMap::value_type(1, 10));
    NumberMap::iterator two = m.insert(NumberMap::value_type(2, 20)).first;
    m.insert(NumberMap::value_type(3, 30));
    Common::pair<NumberMap::iterator, bool> again = m.insert(NumberMap::value_type(2, 99));
    EXPECT_FALSE(again.second);
    // The iterator from the first insertion still designates the pair: the value was overwritten
    // in place and no node was replaced.
    EXPECT_TRUE(again.first == two);
    EXPECT_EQ(two->second, 99);
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(keysOf(m), (std::vector<unsigned int>{1, 2, 3}));
}

TEST_F(MapTest, SubscriptAddsAMissingKeyInOrderWithADefaultValue) {
    NumberMap m;
    m[1] = 10;
    m[9] = 90;
    // The reference leads into the map, so the assignment through it below is seen by a later
    // find.
    unsigned short& added = m[5];
    EXPECT_EQ(added, 0);
    EXPECT_EQ(keysOf(m), (std::vector<unsigned int>{1, 5, 9}));
    added = 55;
    EXPECT_EQ(m.find(5)->second, 55);

    unsigned short& present = m[9];
    EXPECT_EQ(present, 90);
    EXPECT_EQ(m.size(), 3u);
}

TEST_F(MapTest, SubscriptOfAttributeLikeValueDefaultsToEmptyText) {
    Common::map<Common::string, Common::string> names;
    EXPECT_EQ(names["missing"].size(), 0u);
    EXPECT_EQ(names.size(), 1u);
}

TEST_F(MapTest, FindOfAMissingKeyReturnsEndEvenWhenGreaterKeysFollow) {
    NumberMap m;
    m[1] = 1;
    m[3] = 3;
    m[8] = 8;
    // Key 2 falls between 1 and 3; a search that stopped at the first key not less than 2 would
    // wrongly hand back the pair of 3.
    EXPECT_TRUE(m.find(2) == m.end());
    EXPECT_TRUE(m.find(9) == m.end());
    EXPECT_TRUE(m.find(0) == m.end());
    EXPECT_EQ(m.find(3)->second, 3);

    const NumberMap& reader = m;
    EXPECT_TRUE(reader.find(8) == NumberMap::const_iterator(m.find(8)));
    EXPECT_TRUE(reader.find(2) == reader.end());
}

TEST_F(MapTest, FindScansTheWholeMapWithoutUsingTheOrder) {
    KeyMap m = makeKeyMap({1, 2, 3, 4});
    EXPECT_TRUE(m.find(searchKey(0, 0)) == m.end());
    // Key 0 sorts before all four stored keys, yet each of them is compared, and < isn't called at
    // all.
    EXPECT_EQ(g_comparisons.equal, 4);
    EXPECT_EQ(g_comparisons.less, 0);

    g_comparisons = Comparisons();
    EXPECT_EQ(m.find(searchKey(2, 2))->second, 2);
    // The scan stops at the match: id 1 fails and id 2 succeeds, which makes two calls.
    EXPECT_EQ(g_comparisons.equal, 2);
    EXPECT_EQ(g_comparisons.searchedLeftOfEqual, 0);
}

TEST_F(MapTest, InsertOfANewKeyCostsAScanAPlacementWalkAndARescan) {
    KeyMap m = makeKeyMap({10, 20, 30, 40});
    m.insert(KeyMap::value_type(searchKey(25, 25), 0));
    // The first scan misses all four keys. The placement walk asks 10 < 25, 20 < 25 and 30 < 25
    // and stops at the third. The rescan then passes 10 and 20 and finds the new pair as its third
    // comparison.
    EXPECT_EQ(g_comparisons.equal, 4 + 3);
    EXPECT_EQ(g_comparisons.less, 3);
    // Only the side of < is checked here: the stored copy of the key keeps its mark, so the rescan
    // meets a marked key on the left of == when it reaches the new pair.
    EXPECT_EQ(g_comparisons.searchedLeftOfLess, 0);
    EXPECT_EQ(idsOf(m), (std::vector<int>{10, 20, 25, 30, 40}));

    g_comparisons = Comparisons();
    m.insert(KeyMap::value_type(searchKey(50, 50), 0));
    // Five keys are stored by now and 50 is greater than each, so the walk takes five steps. The
    // first scan costs five calls of == and the rescan six, the last being the new pair itself.
    EXPECT_EQ(g_comparisons.less, 5);
    EXPECT_EQ(g_comparisons.equal, 5 + 6);
}

TEST_F(MapTest, EqualityDecidesPresenceAndOrderDecidesPlacement) {
    KeyMap m;
    m.insert(KeyMap::value_type(Key(1, 5), 100));
    m.insert(KeyMap::value_type(Key(2, 9), 200));

    // Same id, other rank: replaces the value where the pair stands.
    m.insert(KeyMap::value_type(Key(2, 0), 201));
    EXPECT_EQ(idsOf(m), (std::vector<int>{1, 2}));
    EXPECT_EQ(m.find(Key(2, 0))->second, 201);
    // The stored key keeps rank 9 although the argument had rank 0; only the value was replaced.
    EXPECT_EQ(m.find(Key(2, 0))->first.rank, 9);

    // New id, rank equivalent to a stored one: added in front of it.
    m.insert(KeyMap::value_type(Key(3, 5), 300));
    // The walk stops at the first stored key that isn't less than the new one. As 5 < 5 is false,
    // it stops at id 1 and the new pair goes before it.
    EXPECT_EQ(idsOf(m), (std::vector<int>{3, 1, 2}));
}

TEST_F(MapTest, EraseReturnsHowManyPairsWentAway) {
    NumberMap m;
    m[1] = 1;
    m[2] = 2;
    EXPECT_EQ(m.erase(5), 0u);
    EXPECT_EQ(keysOf(m), (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(m.erase(1), 1u);
    EXPECT_EQ(keysOf(m), (std::vector<unsigned int>{2}));
    EXPECT_EQ(m.erase(1), 0u);
}

// Pairs are added on both sides of the held one and a neighbour is removed, so code may keep an
// iterator across such changes as long as its own pair stays.
TEST_F(MapTest, IteratorsSurviveInsertionAndErasureOfOtherPairs) {
    NumberMap m;
    NumberMap::iterator five = m.insert(NumberMap::value_type(5, 50)).first;
    m[1] = 10;
    m[9] = 90;
    m.erase(1);
    EXPECT_EQ(five->first, 5u);
    EXPECT_EQ(five->second, 50);
}

// A caller may read the result of a failed find without comparing it with end(): it gets default
// members, here 0 for the number.
TEST_F(MapTest, MissedLookupReadsDefaultMembersThroughEnd) {
    Common::map<Common::string, unsigned int> m;
    m["present"] = 4;
    Common::map<Common::string, unsigned int>::iterator missed = m.find("absent");
    EXPECT_EQ(missed->second, 0u);
    EXPECT_EQ(missed->first.size(), 0u);
}

TEST_F(MapTest, KeysDifferingAfterAnEmbeddedNulAreDistinctButSortEqual) {
    typedef Common::map<Common::string, int> TextMap;
    // The explicit length of 3 takes in the NUL and the character behind it.
    const Common::string first("a\0b", 3);
    const Common::string second("a\0c", 3);
    const Common::string later("b");
    TextMap m;
    m[later] = 3;
    m[first] = 1;
    Common::pair<TextMap::iterator, bool> added = m.insert(TextMap::value_type(second, 2));
    // == sees the differing third characters, so this counts as a new key, while < treats both
    // keys as equivalent.
    EXPECT_TRUE(added.second);
    EXPECT_EQ(added.first->second, 2);
    EXPECT_EQ(m.size(), 3u);

    std::vector<int> order;
    for (TextMap::const_iterator it = m.begin(); it != m.end(); ++it) order.push_back(it->second);
    // The second key is equivalent in order to the first and is therefore placed before it; "b"
    // stays last.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(m.find(first)->second, 1);
    EXPECT_EQ(m.find(second)->second, 2);
    // The one-character key isn't equal to either of the longer ones, though their text up to the
    // NUL is the same.
    EXPECT_TRUE(m.find(Common::string("a")) == m.end());
}

TEST_F(MapTest, CopiesAreIndependentAndSelfAssignmentChangesNothing) {
    NumberMap source;
    source[2] = 20;
    source[1] = 10;
    NumberMap copy(source);
    copy[1] = 11;
    copy[3] = 30;
    copy.erase(2);
    // Changing, adding and erasing in the copy must leave the source with both its pairs and its
    // old value for key 1.
    EXPECT_EQ(keysOf(source), (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(source[1], 10);
    EXPECT_EQ(keysOf(copy), (std::vector<unsigned int>{1, 3}));

    NumberMap assigned;
    // Key 7 must be gone afterwards, since assignment replaces the old contents and doesn't merge
    // them.
    assigned[7] = 7;
    assigned = source;
    EXPECT_EQ(keysOf(assigned), (std::vector<unsigned int>{1, 2}));

    NumberMap& alias = source;
    source = alias;
    EXPECT_EQ(keysOf(source), (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(source[2], 20);
}

TEST_F(MapTest, ClearAndEmpty) {
    NumberMap m;
    EXPECT_TRUE(m.empty());
    m[1] = 1;
    EXPECT_FALSE(m.empty());
    m.clear();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.size(), 0u);
    m[2] = 2;
    EXPECT_EQ(keysOf(m), (std::vector<unsigned int>{2}));
}

TEST_F(MapTest, ConstReadsOfANewMapTakeOneSentinelNode) {
    ContainerTest::resetInstrumentation();
    {
        Common::map<int, int, ContainerTest::CountingAllocator> m;
        // Construction alone requests no memory. The reads through the const reference then bring
        // the count to one live block, which is released with the map.
        EXPECT_TRUE(ContainerTest::allocationLog().requestedSizes.empty());
        const Common::map<int, int, ContainerTest::CountingAllocator>& reader = m;
        EXPECT_TRUE(reader.find(3) == reader.end());
        EXPECT_TRUE(reader.empty());
        EXPECT_EQ(ContainerTest::allocationLog().live.size(), 1u);
    }
    EXPECT_TRUE(ContainerTest::allocationLog().live.empty());
}

// For this map type == doesn't look at the contents: a copy with the same pair is unequal, and so
// are two empty maps. Use sameSequence to compare contents.
TEST_F(MapTest, SixteenBitMapsAreEqualOnlyToThemselves) {
    typedef Common::map<unsigned short, unsigned short> ShortMap;
    ShortMap m;
    m[1] = 2;
    ShortMap copy(m);
    EXPECT_TRUE(m == m);
    EXPECT_FALSE(m == copy);
    ShortMap emptyA, emptyB;
    EXPECT_FALSE(emptyA == emptyB);
}

TEST_F(MapTest, SameSequenceComparesThePairsInKeyOrder) {
    typedef Common::map<Common::string, int> TextMap;
    TextMap a, b;
    a["x"] = 1;
    a["y"] = 2;
    b["y"] = 2;
    b["x"] = 1;
    // The pairs were inserted in opposite orders, but both maps hold them sorted by key, so the
    // sequences match. A changed value or an additional pair breaks the match.
    EXPECT_TRUE(Common::sameSequence(a, b));
    b["y"] = 3;
    EXPECT_FALSE(Common::sameSequence(a, b));
    b["y"] = 2;
    b["z"] = 0;
    EXPECT_FALSE(Common::sameSequence(a, b));
    TextMap emptyA, emptyB;
    EXPECT_TRUE(Common::sameSequence(emptyA, emptyB));
}

}  // namespace
