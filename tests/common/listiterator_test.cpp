/*
 * Exercises the iterators of the list container through small integer lists and one list of pairs.
 * The tests step iterators forward and back, compare them, convert them to const ones and write
 * through them. The walks show a ring: the end position is a real node that can be stepped over
 * and even read.
 */
#include "common/ctllist.h"
#include "common/ctlpair.h"

#include <gtest/gtest.h>

#include <string>

namespace listiterator_test {

typedef Common::list<int> IntList;

IntList makeInts(std::initializer_list<int> values) {
    IntList list;
    for (int v : values) list.push_back(v);
    return list;
}

TEST(ListIteratorTest, EmptyListBeginEqualsEnd) {
    IntList list;
    EXPECT_TRUE(list.begin() == list.end());
    EXPECT_FALSE(list.begin() != list.end());
}

TEST(ListIteratorTest, PostfixStepsReturnTheOldPosition) {
    IntList list = makeInts({1, 2});
    IntList::iterator it = list.begin();
    IntList::iterator old = it++;
    EXPECT_EQ(*old, 1);
    EXPECT_EQ(*it, 2);
    old = it--;
    EXPECT_EQ(*old, 2);
    EXPECT_EQ(*it, 1);
}

TEST(ListIteratorTest, PrefixStepsReturnTheMovedIterator) {
    IntList list = makeInts({1, 2});
    IntList::iterator it = list.begin();
    EXPECT_EQ(*++it, 2);
    EXPECT_EQ(*it, 2);
    EXPECT_EQ(*--it, 1);
    EXPECT_EQ(*it, 1);
}

// With n = 3, three steps reach the end, a fourth lands on the first element again, and one step
// back returns to the end. With n = 0 the end is its own neighbour, so the extra steps stay on it
// and both checks still hold.
TEST(ListIteratorTest, WalkingFollowsTheRingThroughTheSentinel) {
    for (unsigned int n = 0; n < 4; ++n) {
        IntList list;
        for (unsigned int i = 0; i < n; ++i) list.push_back(static_cast<int>(i));
        IntList::iterator it = list.begin();
        unsigned int steps = 0;
        while (it != list.end()) {
            ++it;
            ++steps;
        }
        EXPECT_EQ(steps, n);
        ++it;
        EXPECT_TRUE(it == list.begin()) << n << " elements";
        --it;
        EXPECT_TRUE(it == list.end()) << n << " elements";
    }
}

TEST(ListIteratorTest, SteppingBackFromEndReachesTheLastElement) {
    IntList list = makeInts({1, 2, 3});
    IntList::iterator it = list.end();
    --it;
    EXPECT_EQ(*it, 3);

    // With a single element, the node before the end is also the first one.
    IntList single = makeInts({7});
    IntList::iterator back = single.end();
    --back;
    EXPECT_TRUE(back == single.begin());
}

TEST(ListIteratorTest, ConvertedMutableIteratorEqualsTheConstOne) {
    IntList list = makeInts({1, 2});
    const IntList& reader = list;
    IntList::const_iterator fromMutable = list.begin();
    EXPECT_TRUE(fromMutable == reader.begin());
    IntList::const_iterator endFromMutable(list.end());
    EXPECT_TRUE(endFromMutable == reader.end());
    EXPECT_FALSE(fromMutable == endFromMutable);
}

TEST(ListIteratorTest, IteratorsOfDifferentListsNeverCompareEqual) {
    IntList a, b;
    // Both lists are empty, yet their ends differ, so an end belongs to its own list and can't
    // stand in for another's.
    EXPECT_TRUE(a.end() != b.end());
    EXPECT_TRUE(IntList::iterator() == IntList::iterator());
    EXPECT_TRUE(IntList::iterator() != a.end());
}

TEST(ListIteratorTest, WritingThroughAMutableIteratorChangesTheElement) {
    IntList list = makeInts({1, 2});
    IntList::iterator it = list.begin();
    *it = 10;
    EXPECT_EQ(*list.begin(), 10);
}

TEST(ListIteratorTest, EndOfPairListReadsDefaultMembersAndArrowReachesThem) {
    typedef Common::list<Common::pair<std::string, int> > PairList;
    PairList list;
    // Dereferencing the end of an empty list gives a default-constructed pair, so a caller may
    // read it without a check.
    EXPECT_EQ(list.end()->first, "");
    EXPECT_EQ(list.end()->second, 0);
    list.push_back(Common::pair<std::string, int>("k", 4));
    PairList::iterator it = list.begin();
    EXPECT_EQ(it->first, "k");
    it->second = 5;
    EXPECT_EQ((*list.begin()).second, 5);
    // Adding an element and changing it through an iterator leave the pair at the end untouched.
    EXPECT_EQ(list.end()->first, "");
}

}  // namespace listiterator_test
