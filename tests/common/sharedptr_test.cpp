/*
 * Drives Common::shared_ptr through construction, copying, assignment, release and comparison,
 * reading use_count and a destruction counter after the steps. Tracked and DerivedTracked write to
 * integers owned by the test, so those must outlive the last pointer to the object. ChainLink
 * holds a pointer to its own kind, for the case where the source of an assignment lives inside the
 * object being let go.
 */
#include "common/ctlsharedptr.h"

#include <gtest/gtest.h>

namespace {

// Counts its own destructions, so a test sees exactly when a group lets go.
struct Tracked {
    explicit Tracked(int* destroyed) : destroyed(destroyed) {}
    virtual ~Tracked() { ++*destroyed; }
    int* destroyed;
};

// Deleting one of these runs this destructor and then the base one, so a single delete adds one to
// each counter.
struct DerivedTracked : Tracked {
    DerivedTracked(int* destroyed, int* derivedDestroyed) : Tracked(destroyed), derivedDestroyed(derivedDestroyed) {}
    ~DerivedTracked() override { ++*derivedDestroyed; }
    int* derivedDestroyed;
};

struct ChainLink {
    Common::shared_ptr<ChainLink> next;
};

typedef Common::shared_ptr<Tracked> TrackedPtr;

TEST(SharedPtr, NullPointerOwnsItsOwnCellAndEqualsEveryNull) {
    Common::shared_ptr<int> a;
    Common::shared_ptr<int> b(nullptr);
    EXPECT_EQ(nullptr, a.get());
    // A null pointer counts itself as one owner here, unlike an empty std::shared_ptr, which
    // reports 0.
    EXPECT_EQ(1, a.use_count());
    EXPECT_EQ(1, b.use_count());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);

    a = b;
    // Assignment moves `a` into b's group even though both held null: 1 + 1 = 2.
    EXPECT_EQ(2, b.use_count());
}

TEST(SharedPtr, CopiesShareOneCountAndTheLastDeletesTheObject) {
    int destroyed = 0;
    // The pointers live on the heap so that each can be ended at a chosen line and the count read
    // in between.
    TrackedPtr* first = new TrackedPtr(new Tracked(&destroyed));
    TrackedPtr* second = new TrackedPtr(*first);
    TrackedPtr* third = new TrackedPtr(*second);
    EXPECT_EQ(3, first->use_count());
    EXPECT_EQ(3, second->use_count());
    EXPECT_EQ(3, (*third).use_count());
    EXPECT_EQ(first->get(), third->get());

    delete first;
    delete second;
    EXPECT_EQ(1, third->use_count());
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(&destroyed, (*third)->destroyed);
    EXPECT_EQ(&destroyed, (**third).destroyed);

    delete third;
    EXPECT_EQ(1, destroyed);
}

TEST(SharedPtr, AssigningWithinOneGroupChangesNothing) {
    int destroyed = 0;
    TrackedPtr a(new Tracked(&destroyed));
    TrackedPtr b(a);
    TrackedPtr& alias = a;
    a = alias;
    EXPECT_EQ(2, a.use_count());
    a = b;
    b = a;
    EXPECT_EQ(2, a.use_count());
    EXPECT_EQ(2, b.use_count());
    EXPECT_EQ(0, destroyed);
}

TEST(SharedPtr, AssigningFromAnotherGroupLeavesTheOldOneFirst) {
    int oldDestroyed = 0;
    int newDestroyed = 0;
    TrackedPtr target(new Tracked(&oldDestroyed));
    TrackedPtr source(new Tracked(&newDestroyed));
    Tracked* newObject = source.get();

    // `target` was the sole owner of the old object, so this one assignment deletes it and raises
    // the new group's count from 1 to 2.
    target = source;
    EXPECT_EQ(1, oldDestroyed);
    EXPECT_EQ(0, newDestroyed);
    EXPECT_EQ(newObject, target.get());
    EXPECT_EQ(2, source.use_count());
    EXPECT_EQ(2, target.use_count());
}

TEST(SharedPtr, TwoGroupsOverOneObjectCountSeparately) {
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    {
        // Each construction from the raw pointer starts its own group, and neither knows of the
        // other. Both would delete the object at the end of the block, so one of them has to give
        // it up first.
        TrackedPtr a(object);
        TrackedPtr b(object);
        TrackedPtr c(b);
        EXPECT_TRUE(a == b);
        EXPECT_EQ(1, a.use_count());
        EXPECT_EQ(2, b.use_count());
        a.releaseWithNoDeletion();
        EXPECT_EQ(nullptr, a.get());
        EXPECT_EQ(1, a.use_count());
    }
    EXPECT_EQ(1, destroyed);
}

TEST(SharedPtr, ReleasedSoleOwnerLeavesTheObjectAlive) {
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    {
        TrackedPtr owner(object);
        owner.releaseWithNoDeletion();
    }
    EXPECT_EQ(0, destroyed);
    // After the release no pointer owns the object, so the test has to delete it itself.
    delete object;
}

TEST(SharedPtr, DeletingThroughTheBaseRunsTheDerivedDestructor) {
    int destroyed = 0;
    int derivedDestroyed = 0;
    { TrackedPtr owner(new DerivedTracked(&destroyed, &derivedDestroyed)); }
    EXPECT_EQ(1, derivedDestroyed);
    EXPECT_EQ(1, destroyed);
}

TEST(SharedPtr, PointerMayBeReassignedFromAMemberOfTheObjectItReleases) {
    // Walking a chain by `link = link->next` drops each link while its own
    // `next` is the source of the assignment.
    Common::shared_ptr<ChainLink> link(new ChainLink);
    link->next = Common::shared_ptr<ChainLink>(new ChainLink);
    link->next->next = Common::shared_ptr<ChainLink>(new ChainLink);
    ChainLink* last = link->next->next.get();

    // The second link is owned only by the first link's `next`. Its count must rise before the
    // first link is deleted, or it would be destroyed along with that `next`. After both steps
    // only `link` owns the last one, hence the count of 1.
    link = link->next;
    link = link->next;
    EXPECT_EQ(last, link.get());
    EXPECT_EQ(1, link.use_count());
    EXPECT_EQ(nullptr, link->next.get());
}

TEST(SharedPtr, ComparisonLooksAtObjectsOnly) {
    int destroyed = 0;
    TrackedPtr a(new Tracked(&destroyed));
    TrackedPtr b(new Tracked(&destroyed));
    TrackedPtr c(a);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a != c);
}

}  // namespace
