/*
 * Pins the behaviour of Common::list: how nodes are allocated, filled and released, and what each
 * operation does to order and iterators. Most lists here use CountingAllocator and many hold
 * Tracked elements, so allocationLog() and census() show the blocks, constructions, assignments
 * and destructions an operation causes. Both records are shared by all lists of a test; the
 * fixture resets them beforehand, and tests clear the census again just before the step they
 * measure. Expected block counts include the sentinel, an extra node with a default-constructed
 * value that a list creates on first use and keeps until its own end.
 */
#include "common/ctllist.h"
#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "tests/common/containertestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ContainerTest::allocationLog;
using ContainerTest::census;
using ContainerTest::CountingAllocator;
using ContainerTest::Tracked;
using ContainerTest::valuesOf;

namespace {

typedef Common::list<Tracked, CountingAllocator> TrackedList;
typedef Common::list<int, CountingAllocator> IntList;

const unsigned int TrackedNodeSize = sizeof(Common::ListNode<Tracked>);

std::vector<int> ints(const IntList& list) {
    std::vector<int> values;
    for (IntList::const_iterator it = list.begin(); it != list.end(); ++it) values.push_back(*it);
    return values;
}

IntList makeInts(const std::vector<int>& values) {
    IntList list;
    for (int v : values) list.push_back(v);
    return list;
}

// The temporaries and assignments here leave entries in the census, so callers that check it reset
// it afterwards. Some tests also count blocks exactly, so the local list has to become the result
// without a node-by-node copy.
TrackedList makeTracked(const std::vector<int>& values) {
    TrackedList list;
    for (int v : values) list.push_back(Tracked(v));
    return list;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override { ContainerTest::resetInstrumentation(); }
    void TearDown() override { EXPECT_EQ(allocationLog().unknownDeallocations, 0); }
};

// --- storage and lifecycle ---

TEST_F(ListTest, DefaultConstructionAllocatesAndConstructsNothing) {
    {
        // Neither the constructor nor the destructor may create the sentinel; a list nobody uses
        // costs no block.
        TrackedList list;
        EXPECT_TRUE(allocationLog().requestedSizes.empty());
        EXPECT_EQ(census().defaultConstructed, 0);
    }
    EXPECT_TRUE(allocationLog().requestedSizes.empty());
    EXPECT_TRUE(census().destroyed.empty());
}

TEST_F(ListTest, ConstReadsCreateTheSentinelOnceAndReuseIt) {
    TrackedList list;
    // The const reference selects the const overloads, so the sentinel must be creatable through a
    // list that is only read.
    const TrackedList& reader = list;
    TrackedList::const_iterator first = reader.begin();
    ASSERT_EQ(allocationLog().requestedSizes.size(), 1u);
    EXPECT_EQ(allocationLog().requestedSizes[0], TrackedNodeSize);
    EXPECT_EQ(census().defaultConstructed, 1);

    EXPECT_TRUE(reader.empty());
    EXPECT_TRUE(first == reader.end());
    EXPECT_EQ(reader.size(), 0u);
    EXPECT_TRUE(reader.end() == reader.end());
    EXPECT_EQ(allocationLog().requestedSizes.size(), 1u);
}

TEST_F(ListTest, EachConstReadAloneCreatesTheSentinel) {
    // A new list for each operation, because whichever read came first would create the sentinel
    // for the others.
    for (int which = 0; which < 3; ++which) {
        ContainerTest::resetInstrumentation();
        TrackedList list;
        const TrackedList& reader = list;
        if (which == 0)
            (void)reader.begin();
        else if (which == 1)
            (void)reader.end();
        else
            EXPECT_TRUE(reader.empty());
        EXPECT_EQ(allocationLog().live.size(), 1u) << "operation " << which;
    }
}

TEST_F(ListTest, ElementsArePutIntoNodesByAssignmentNeverByCopyConstruction) {
    TrackedList list;
    Tracked a(1), b(2);
    list.push_back(a);
    list.push_front(b);
    EXPECT_EQ(census().copyConstructed, 0);
    EXPECT_EQ(census().defaultConstructed, 3);  // sentinel and two nodes
    EXPECT_EQ(census().assigned, 2);

    TrackedList copy(list);
    TrackedList assigned;
    assigned = list;
    EXPECT_EQ(census().copyConstructed, 0);
    // Two assignments from the pushes, two from the copy constructor and two from operator=.
    // Sentinels add none, as they are only default-constructed.
    EXPECT_EQ(census().assigned, 6);
    EXPECT_EQ(valuesOf(copy), (std::vector<int>{2, 1}));
    EXPECT_EQ(valuesOf(assigned), (std::vector<int>{2, 1}));
}

TEST_F(ListTest, ReadingEndYieldsTheSentinelsDefaultValue) {
    TrackedList list;
    // -1 is the value of a default-constructed Tracked. Reading end() is allowed here and must
    // give this value whatever was pushed, popped or cleared.
    EXPECT_EQ(list.end()->value, -1);
    list.push_back(Tracked(5));
    list.push_back(Tracked(6));
    EXPECT_EQ(list.end()->value, -1);
    list.pop_front();
    list.clear();
    EXPECT_EQ((*list.end()).value, -1);

    Common::list<Common::string> texts;
    EXPECT_EQ(texts.end()->size(), 0u);
    texts.push_back("x");
    texts.pop_back();
    EXPECT_EQ(texts.end()->size(), 0u);

    Common::list<Common::shared_ptr<int> > pointers;
    EXPECT_EQ(pointers.end()->get(), nullptr);
    pointers.push_back(Common::shared_ptr<int>(new int(3)));
    EXPECT_EQ(pointers.end()->get(), nullptr);
}

TEST_F(ListTest, CopyHoldsTheSameElementsInNodesOfItsOwn) {
    TrackedList source = makeTracked({1, 2, 3});
    std::set<void*> sourceNodes = allocationLog().live;
    {
        TrackedList copy(source);
        EXPECT_EQ(valuesOf(copy), (std::vector<int>{1, 2, 3}));
        // Two lists with three elements and one sentinel each.
        EXPECT_EQ(allocationLog().live.size(), 8u);
        for (TrackedList::iterator it = copy.begin(); it != copy.end(); ++it)
            EXPECT_EQ(sourceNodes.count(static_cast<void*>(&*it)), 0u);
        copy.begin()->value = 9;
        copy.clear();
    }
    EXPECT_EQ(valuesOf(source), (std::vector<int>{1, 2, 3}));
    // Only the source's own four nodes are left: changing, clearing and destroying the copy took
    // none of them and left none behind.
    EXPECT_EQ(allocationLog().live, sourceNodes);
}

TEST_F(ListTest, CopyingAListWithoutSentinelGivesBothOneSentinel) {
    TrackedList source;
    TrackedList copy(source);
    // Copying reads the source, which gives the source its sentinel too. The calls to empty()
    // below then find both in place and allocate nothing.
    EXPECT_EQ(allocationLog().live.size(), 2u);
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(allocationLog().live.size(), 2u);
}

TEST_F(ListTest, SelfAssignmentChangesAndAllocatesNothing) {
    TrackedList fresh;
    TrackedList& alias = fresh;
    // The list has no sentinel yet, and assigning it to itself must not create one.
    fresh = alias;
    EXPECT_TRUE(allocationLog().requestedSizes.empty());

    TrackedList full = makeTracked({4, 5});
    const size_t allocationsBefore = allocationLog().requestedSizes.size();
    const int releasesBefore = allocationLog().deallocations;
    census() = ContainerTest::Census();
    TrackedList& fullAlias = full;
    // Assignment destroys the target's elements before it copies, so without a check for the same
    // list the values would be gone before they could be read.
    full = fullAlias;
    EXPECT_EQ(allocationLog().requestedSizes.size(), allocationsBefore);
    EXPECT_EQ(allocationLog().deallocations, releasesBefore);
    EXPECT_TRUE(census().destroyed.empty());
    EXPECT_EQ(census().assigned, 0);
    EXPECT_EQ(valuesOf(full), (std::vector<int>{4, 5}));
}

TEST_F(ListTest, AssignmentDestroysOldElementsFirstToLastThenAppendsCopies) {
    TrackedList target = makeTracked({7, 8, 9});
    TrackedList source = makeTracked({1, 2});
    TrackedList::iterator endBefore = target.end();
    // Drops what building the two lists recorded, so destroyed holds only what the assignment
    // itself does.
    census() = ContainerTest::Census();

    target = source;

    EXPECT_EQ(census().destroyed, (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(valuesOf(target), (std::vector<int>{1, 2}));
    // The old sentinel is kept, so an end iterator taken before the assignment still marks the
    // end.
    EXPECT_TRUE(endBefore == target.end());
    EXPECT_EQ(valuesOf(source), (std::vector<int>{1, 2}));
}

TEST_F(ListTest, ClearOnEmptyListRunsNoDestructorAndLeavesItUsable) {
    TrackedList list;
    list.clear();
    list.clear();
    EXPECT_TRUE(census().destroyed.empty());
    // The first clear() creates the sentinel and the second reuses it.
    EXPECT_EQ(allocationLog().live.size(), 1u);
    list.push_back(Tracked(3));
    EXPECT_EQ(valuesOf(list), (std::vector<int>{3}));
}

TEST_F(ListTest, ClearDestroysFirstToLastAndKeepsTheSentinel) {
    TrackedList list = makeTracked({1, 2, 3});
    TrackedList::iterator endBefore = list.end();
    census().destroyed.clear();
    list.clear();
    EXPECT_EQ(census().destroyed, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(endBefore == list.end());
    EXPECT_EQ(allocationLog().live.size(), 1u);
}

TEST_F(ListTest, DestructionReturnsEveryNodeOnce) {
    {
        TrackedList list = makeTracked({1, 2, 3});
        TrackedList other(list);
        other.pop_front();
    }
    EXPECT_TRUE(allocationLog().live.empty());
    // Both lists had a sentinel and three elements. The node freed early by pop_front must not be
    // returned again by the destructor.
    EXPECT_EQ(allocationLog().deallocations, static_cast<int>(allocationLog().requestedSizes.size()));
}

TEST_F(ListTest, RawPointerElementsAreOwnedButNotWhatTheyPointTo) {
    Tracked pointee(42);
    {
        Common::list<Tracked*, CountingAllocator> pointers;
        // The same address goes in twice and belongs to a local object, so a list that deleted its
        // pointees would fail at once.
        pointers.push_back(&pointee);
        pointers.push_back(&pointee);
        EXPECT_EQ(*pointers.begin(), &pointee);
        pointers.clear();
        pointers.push_back(&pointee);
    }
    EXPECT_TRUE(census().destroyed.empty());
    EXPECT_EQ(pointee.value, 42);
}

TEST_F(ListTest, FailedSentinelAllocationLeavesTheListRetryable) {
    TrackedList list;
    // The number of allocations that still succeed before one throws: 0 fails the very next, and
    // -1 switches the failure off.
    allocationLog().failAfter = 0;
    EXPECT_THROW((void)list.empty(), std::bad_alloc);
    allocationLog().failAfter = -1;
    EXPECT_TRUE(list.empty());
    list.push_back(Tracked(1));
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1}));
}

TEST_F(ListTest, FailedNodeAllocationLeavesTheLinksAsTheyWere) {
    TrackedList list = makeTracked({1, 2});
    allocationLog().failAfter = 0;
    // The node has to be obtained before any link changes, or the list would be left pointing at a
    // node that never came to be.
    EXPECT_THROW(list.push_back(Tracked(3)), std::bad_alloc);
    allocationLog().failAfter = -1;
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 2}));
}

TEST_F(ListTest, AssignmentThatRunsOutOfMemoryKeepsWhatItCopied) {
    TrackedList target = makeTracked({9});
    TrackedList source = makeTracked({1, 2, 3});
    // The target reuses its sentinel, so the two allowed blocks go to the copies of 1 and 2 and
    // the third throws. The old 9 is already gone: a failed assignment does not restore the former
    // contents.
    allocationLog().failAfter = 2;
    EXPECT_THROW(target = source, std::bad_alloc);
    allocationLog().failAfter = -1;
    EXPECT_EQ(valuesOf(target), (std::vector<int>{1, 2}));
}

// --- element operations ---

TEST_F(ListTest, NewListIsEmptyWithSizeZero) {
    IntList list;
    EXPECT_TRUE(list.begin() == list.end());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(ListTest, InsertAtEndOfEmptyListReturnsTheNewElement) {
    IntList list;
    IntList::iterator it = list.insert(list.end(), 5);
    EXPECT_EQ(*it, 5);
    ++it;
    EXPECT_TRUE(it == list.end());
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(list.empty());
}

TEST_F(ListTest, InsertPutsTheValueDirectlyBeforeThePosition) {
    IntList list = makeInts({1, 3});
    IntList::iterator three = list.begin();
    ++three;
    IntList::iterator inserted = list.insert(three, 2);
    EXPECT_EQ(ints(list), (std::vector<int>{1, 2, 3}));
    // Inserting moves no existing node, so the iterator used as the position still refers to the
    // 3.
    EXPECT_EQ(*three, 3);
    EXPECT_EQ(*inserted, 2);
    ++inserted;
    EXPECT_TRUE(inserted == three);
}

TEST_F(ListTest, PushBackOfOwnElementAppendsACopy) {
    TrackedList list = makeTracked({1, 2});
    // The argument refers to an element of the list itself. It stays valid during the push because
    // nodes never move.
    list.push_back(*list.begin());
    list.push_front(*--list.end());
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 1, 2, 1}));
}

TEST_F(ListTest, RangeInsertKeepsOrderDirectlyBeforeThePosition) {
    IntList target = makeInts({0, 9});
    IntList source = makeInts({1, 2, 3});
    target.insert(--target.end(), source.begin(), source.end());
    EXPECT_EQ(ints(target), (std::vector<int>{0, 1, 2, 3, 9}));
    EXPECT_EQ(ints(source), (std::vector<int>{1, 2, 3}));

    IntList empty;
    // Equal first and last iterators form an empty range, which must leave the target unchanged.
    target.insert(target.begin(), empty.begin(), empty.end());
    EXPECT_EQ(ints(target), (std::vector<int>{0, 1, 2, 3, 9}));
}

TEST_F(ListTest, EraseReturnsTheFollowerAndFreesOneNode) {
    TrackedList list = makeTracked({1, 2, 3});
    const size_t liveBefore = allocationLog().live.size();
    census().destroyed.clear();
    TrackedList::iterator next = list.erase(list.begin());
    EXPECT_EQ(next->value, 2);
    EXPECT_EQ(census().destroyed, (std::vector<int>{1}));
    EXPECT_EQ(allocationLog().live.size(), liveBefore - 1);

    TrackedList::iterator last = list.begin();
    ++last;
    // Nothing follows the last element, so the returned follower is end().
    EXPECT_TRUE(list.erase(last) == list.end());
    list.erase(list.begin());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(ListTest, EraseKeepsIteratorsOnOtherElements) {
    IntList list = makeInts({1, 2, 3});
    IntList::iterator first = list.begin();
    IntList::iterator third = --list.end();
    IntList::iterator second = first;
    ++second;
    list.erase(second);
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*third, 3);
    // The neighbours are linked to each other now, so one step from the first element reaches the
    // third.
    ++first;
    EXPECT_TRUE(first == third);
}

TEST_F(ListTest, PushAndPopAtBothEnds) {
    IntList list;
    list.push_front(1);
    list.push_back(2);
    list.push_front(0);
    EXPECT_EQ(ints(list), (std::vector<int>{0, 1, 2}));
    list.pop_front();
    EXPECT_EQ(ints(list), (std::vector<int>{1, 2}));
    list.pop_back();
    EXPECT_EQ(ints(list), (std::vector<int>{1}));
}

TEST_F(ListTest, ErasingEndIsRefusedAndTheSentinelSurvives) {
    TrackedList list;
    // In an empty list begin() is end(), so both pops would hit the sentinel. Erasing it must be
    // refused, because the list needs it for its links and for end().
    list.pop_back();
    list.pop_front();
    EXPECT_TRUE(list.erase(list.end()) == list.end());
    EXPECT_TRUE(census().destroyed.empty());
    EXPECT_EQ(allocationLog().live.size(), 1u);
    list.push_back(Tracked(4));
    EXPECT_EQ(valuesOf(list), (std::vector<int>{4}));
    EXPECT_EQ(list.end()->value, -1);
}

TEST_F(ListTest, RemoveErasesEveryEqualElementInOneWalk) {
    struct Case {
        std::vector<int> input;
        int value;
        std::vector<int> expected;
    };
    // Matches at both ends and in the middle, no match, an empty list, and a list that becomes
    // empty.
    const Case cases[] = {
        {{1, 2, 1, 3, 1}, 1, {2, 3}},
        {{1, 2, 1, 3, 1}, 7, {1, 2, 1, 3, 1}},
        {{}, 1, {}},
        {{5, 5}, 5, {}},
    };
    for (const Case& c : cases) {
        IntList list = makeInts(c.input);
        list.remove(c.value);
        EXPECT_EQ(ints(list), c.expected) << "removing " << c.value;
    }
}

TEST_F(ListTest, RemoveComparesEachElementOnceWithTheElementOnTheLeft) {
    TrackedList list = makeTracked({1, 2, 1});
    census().equalityCalls = 0;
    list.remove(Tracked(1));
    // Three elements, three comparisons: nothing is compared again after an erase.
    EXPECT_EQ(census().equalityCalls, 3);
    EXPECT_EQ(valuesOf(list), (std::vector<int>{2}));
}

TEST_F(ListTest, RemoveOfAValueInsideTheListRemovesAllEqualSafely) {
    TrackedList list = makeTracked({3, 1, 3, 2, 3});
    // The argument lives in the first node to match. If that node were released before the walk
    // ended, the later comparisons would read a destroyed value and the other 3s might stay.
    list.remove(*list.begin());
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 2}));

    Common::list<std::string> texts;
    texts.push_back("a");
    texts.push_back("b");
    texts.push_back("a");
    // The same with the value in the last node, using a std::string, whose contents do not outlive
    // the node.
    texts.remove(*--texts.end());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(*texts.begin(), "b");
}

TEST_F(ListTest, RemoveOfSharedPointersTakesOnlyTheVeryObject) {
    typedef Common::shared_ptr<int> IntPtr;
    IntPtr target(new int(1));
    IntPtr lookAlike(new int(1));
    Common::list<IntPtr> list;
    list.push_back(target);
    list.push_back(lookAlike);
    list.push_back(target);
    list.remove(target);
    ASSERT_EQ(list.size(), 1u);
    // The two pointees hold equal numbers, so this shows that shared pointers are compared by
    // address and not by value.
    EXPECT_EQ(list.begin()->get(), lookAlike.get());
    // Both copies held by the list are gone, and remove() has kept no copy of its argument either.
    EXPECT_EQ(target.use_count(), 1);
}

TEST_F(ListTest, InsertedAndErasedNodesHaveTheNodeSize) {
    {
        TrackedList list = makeTracked({1, 2});
        list.remove(Tracked(1));
    }
    for (unsigned int size : allocationLog().requestedSizes) EXPECT_EQ(size, TrackedNodeSize);
    // The sentinel and two elements; remove() releases a node but must not request one.
    EXPECT_EQ(allocationLog().requestedSizes.size(), 3u);
    EXPECT_TRUE(allocationLog().live.empty());
}

}  // namespace
