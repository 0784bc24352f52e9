// Per-class allocators with a recorded capacity, and the non-copyable base.
#pragma once

#include <cstddef>
#include <new>

namespace Common {

// What a class would do once it holds more objects than its capacity figure.
// Only the heap policy exists: the figure is recorded, never enforced.
enum EnLocalMemFullAllocPolicy { LOCAL_MEM_FULL_ALLOC_FROM_HEAP = 8 };

// Empty marker through which its holder answers isInvariant().
class Signature {
public:
    Signature() {}
    Signature(const Signature&) {}
    ~Signature() {}

    bool isInvariant() const { return true; }
};

class LocalAllocatorImpl {
public:
    LocalAllocatorImpl() {}
    LocalAllocatorImpl(const LocalAllocatorImpl& other) : m_signature(other.m_signature) {}
    ~LocalAllocatorImpl() {}

private:
    Signature m_signature;
};

// Base that a class T names itself in. N is the number of T objects the
// system is sized for and P its EnLocalMemFullAllocPolicy; neither limits
// anything, the storage always comes from the general heap.
template <class T, int N, int P>
class LocalStaticAllocator : public LocalAllocatorImpl {
public:
    LocalStaticAllocator() {}
    LocalStaticAllocator(const LocalStaticAllocator& other) : LocalAllocatorImpl(other) {}
    ~LocalStaticAllocator() {}

    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* storage, std::size_t /*size*/) { ::operator delete(storage); }
};

// Polymorphic base that makes its derived classes uncopyable.
class NonCopyable {
public:
    NonCopyable() {}
    virtual ~NonCopyable() {}

    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace Common
