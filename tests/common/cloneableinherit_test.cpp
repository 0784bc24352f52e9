/*
 * Checks cloning through CloneableInherit with device doubles built on the stack. A call to
 * clone() reaches the virtual cloneImpl, which the doubles leave to CloneableInherit, and from
 * there the copy constructor of the concrete kind. The tests then inspect the copy, or what its
 * destruction leaves behind. Destruction counters and the heap counter are global, so the fixture
 * zeroes the former and heap checks compare against a count taken just before cloning.
 */
#include "common/cloneableinherit.h"

#include "common/ctlsharedptr.h"
#include "common/localstaticallocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

// Counts live heap blocks, to see that a clone's storage comes back.
namespace {
int g_liveAllocations = 0;
}  // namespace

// Replaces the allocator of the whole test program, so library allocations are counted too. Size 0
// becomes 1 because malloc(0) may return null, which would look like exhaustion.
void* operator new(std::size_t size) {
    void* storage = std::malloc(size ? size : 1);
    if (!storage) throw std::bad_alloc();
    ++g_liveAllocations;
    return storage;
}

void operator delete(void* storage) noexcept {
    if (!storage) return;
    --g_liveAllocations;
    std::free(storage);
}

// The sized form must be replaced as well, so that both forms lower the same counter.
void operator delete(void* storage, std::size_t) noexcept { operator delete(storage); }

namespace {

// Stands in for the device base: attributes, a parent link, a lock of its
// own, a pure text operation and the pure cloneImpl that clone() calls.
class DeviceDouble {
public:
    typedef Common::shared_ptr<DeviceDouble> Ptr;

    DeviceDouble() : parent(nullptr), lockId(++s_locksMade) {}
    // The copy starts without a parent and draws a new lock number, so its lockId differs from the
    // source's.
    DeviceDouble(const DeviceDouble& other) : attributes(other.attributes), parent(nullptr), lockId(++s_locksMade) {}
    virtual ~DeviceDouble() { ++s_baseDestroyed; }

    virtual std::string toStringImpl() const = 0;
    virtual Ptr cloneImpl() const = 0;
    Ptr clone() const { return cloneImpl(); }

    std::map<std::string, std::string> attributes;
    DeviceDouble* parent;
    int lockId;

    static int s_locksMade;
    static int s_baseDestroyed;
};
int DeviceDouble::s_locksMade = 0;
int DeviceDouble::s_baseDestroyed = 0;

class CompositeDouble : public DeviceDouble {
public:
    CompositeDouble() {}
    // Copying the map copies pointers, so source and copy refer to the same child objects.
    CompositeDouble(const CompositeDouble& other) : DeviceDouble(other), children(other.children) {}
    std::map<int, Ptr> children;
};

// A second polymorphic base. Its virtual destructor is what makes deleting an ArrayKind through a
// Subscriber pointer legal.
class Subscriber {
public:
    virtual ~Subscriber() {}
};

// The kind names itself as the last argument, so the inherited clone code can build a full
// ArrayKind instead of a CompositeDouble slice.
class ArrayKind : public Common::CloneableInherit<CompositeDouble, DeviceDouble::Ptr, ArrayKind>,
                  public Subscriber,
                  public Common::LocalStaticAllocator<ArrayKind, 33, 8> {
public:
    ArrayKind() : number(0) {}
    ArrayKind(const ArrayKind& other)
        : Common::CloneableInherit<CompositeDouble, DeviceDouble::Ptr, ArrayKind>(other),
          Subscriber(other),
          Common::LocalStaticAllocator<ArrayKind, 33, 8>(other),
          number(other.number) {
        // Thrown after the bases and members exist. They are unwound, but ~ArrayKind does not run
        // for an object whose constructor failed, so s_destroyed stays put.
        if (s_failCopies) throw std::runtime_error("copy failed");
    }
    ~ArrayKind() override { ++s_destroyed; }
    std::string toStringImpl() const override { return "array " + std::to_string(number); }

    int number;
    static bool s_failCopies;
    static int s_destroyed;
};
bool ArrayKind::s_failCopies = false;
int ArrayKind::s_destroyed = 0;

class DiskKind : public Common::CloneableInherit<DeviceDouble, DeviceDouble::Ptr, DiskKind>,
                 public Common::LocalStaticAllocator<DiskKind, 1, 8> {
public:
    std::string toStringImpl() const override { return "disk"; }
};

class Cloning : public ::testing::Test {
protected:
    void SetUp() override {
        ArrayKind::s_destroyed = 0;
        DeviceDouble::s_baseDestroyed = 0;
    }
};

TEST_F(Cloning, CopyIsOfTheKindWithCopiedStateButNoParentAndItsOwnLock) {
    ArrayKind parent;
    ArrayKind array;
    array.parent = &parent;
    array.number = 7;
    array.attributes["ATTR_NAME"] = "A";
    DeviceDouble::Ptr child(new DiskKind);
    array.children[0] = child;

    DeviceDouble::Ptr copy = array.clone();
    ASSERT_NE(nullptr, copy.get());
    ArrayKind* asArray = dynamic_cast<ArrayKind*>(copy.get());
    ASSERT_NE(nullptr, asArray);
    EXPECT_NE(&array, asArray);
    EXPECT_EQ(7, asArray->number);
    EXPECT_EQ("A", asArray->attributes["ATTR_NAME"]);
    EXPECT_EQ(nullptr, asArray->parent);
    EXPECT_NE(array.lockId, asArray->lockId);
    EXPECT_EQ("array 7", copy->toStringImpl());
    // Children stay shared until the caller replaces them.
    EXPECT_EQ(child, asArray->children[0]);

    asArray->attributes["ATTR_NAME"] = "B";
    EXPECT_EQ("A", array.attributes["ATTR_NAME"]);
}

TEST_F(Cloning, LeafKindsCloneToTheirOwnKind) {
    DiskKind disk;
    disk.attributes["ATTR_SIZE"] = "100";
    DeviceDouble::Ptr copy = disk.clone();
    EXPECT_NE(nullptr, dynamic_cast<DiskKind*>(copy.get()));
    EXPECT_EQ("100", copy->attributes["ATTR_SIZE"]);
}

TEST_F(Cloning, ReturnedPointerIsTheSoleOwner) {
    ArrayKind array;
    // Taken after the array is built, so the difference covers the clone alone.
    int liveBefore = g_liveAllocations;
    {
        DeviceDouble::Ptr copy = array.clone();
        EXPECT_EQ(1, copy.use_count());
        EXPECT_EQ(0, ArrayKind::s_destroyed);
    }
    EXPECT_EQ(1, ArrayKind::s_destroyed);
    EXPECT_EQ(1, DeviceDouble::s_baseDestroyed);
    EXPECT_EQ(liveBefore, g_liveAllocations);
}

TEST_F(Cloning, DeletingThroughAnyPolymorphicBaseRunsTheWholeDestructorOnce) {
    ArrayKind array;
    int liveBefore = g_liveAllocations;
    {
        DeviceDouble::Ptr owner = array.clone();
        Subscriber* asSubscriber = dynamic_cast<ArrayKind*>(owner.get());
        // Ownership has to be given up before the raw delete, or the object would be destroyed
        // again at the end of the scope.
        owner.releaseWithNoDeletion();
        delete asSubscriber;
    }
    EXPECT_EQ(1, ArrayKind::s_destroyed);
    EXPECT_EQ(1, DeviceDouble::s_baseDestroyed);
    {
        DeviceDouble::Ptr owner = array.clone();
        DeviceDouble* asDevice = owner.get();
        owner.releaseWithNoDeletion();
        delete asDevice;
    }
    // The counts carry over from the first block, so one more destruction makes 2.
    EXPECT_EQ(2, ArrayKind::s_destroyed);
    EXPECT_EQ(2, DeviceDouble::s_baseDestroyed);
    EXPECT_EQ(liveBefore, g_liveAllocations);
}

TEST_F(Cloning, FailedCopyFreesTheStorageAndPropagates) {
    ArrayKind array;
    int liveBefore = g_liveAllocations;
    ArrayKind::s_failCopies = true;
    EXPECT_THROW(array.clone(), std::runtime_error);
    // The flag is static and would make later copies of ArrayKind throw if it stayed set.
    ArrayKind::s_failCopies = false;
    EXPECT_EQ(liveBefore, g_liveAllocations);
    EXPECT_EQ(0, ArrayKind::s_destroyed);
}

}  // namespace
