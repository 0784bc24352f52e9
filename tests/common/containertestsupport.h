// Instrumentation shared by the container tests: an allocator that records
// its traffic and an element type that records how it is built and destroyed.
#pragma once

#include <new>
#include <set>
#include <vector>

namespace ContainerTest {

struct AllocationLog {
    std::vector<unsigned int> requestedSizes;
    std::set<void*> live;
    int deallocations = 0;
    int unknownDeallocations = 0;
    int failAfter = -1;  // allocations still granted before one fails; -1 never
};

inline AllocationLog& allocationLog() {
    static AllocationLog log;
    return log;
}

class CountingAllocator {
public:
    void* allocate(unsigned int size) const {
        AllocationLog& log = allocationLog();
        log.requestedSizes.push_back(size);
        if (log.failAfter == 0) throw std::bad_alloc();
        if (log.failAfter > 0) --log.failAfter;
        void* storage = ::operator new(size);
        log.live.insert(storage);
        return storage;
    }

    void deallocate(void* storage) const {
        AllocationLog& log = allocationLog();
        ++log.deallocations;
        if (log.live.erase(storage) == 0) ++log.unknownDeallocations;
        ::operator delete(storage);
    }
};

struct Census {
    int defaultConstructed = 0;
    int copyConstructed = 0;
    int assigned = 0;
    int equalityCalls = 0;
    std::vector<int> destroyed;  // values, in order of destruction
};

inline Census& census() {
    static Census counts;
    return counts;
}

// Element whose default value is -1, so the sentinel's value is recognisable.
struct Tracked {
    Tracked() : value(-1) { ++census().defaultConstructed; }
    Tracked(int v) : value(v) {}
    Tracked(const Tracked& other) : value(other.value) { ++census().copyConstructed; }
    Tracked& operator=(const Tracked& other) {
        value = other.value;
        ++census().assigned;
        return *this;
    }
    ~Tracked() { census().destroyed.push_back(value); }

    bool operator==(const Tracked& other) const {
        ++census().equalityCalls;
        return value == other.value;
    }
    bool operator<(const Tracked& other) const { return value < other.value; }

    int value;
};

inline void resetInstrumentation() {
    allocationLog() = AllocationLog();
    census() = Census();
}

template <class L>
std::vector<int> valuesOf(const L& list) {
    std::vector<int> values;
    for (typename L::const_iterator it = list.begin(); it != list.end(); ++it) values.push_back(it->value);
    return values;
}

}  // namespace ContainerTest
