// Common::list: the doubly linked list every container of the system is built on.
#pragma once

#include "common/ctlalgorithm.h"
#include "common/defaultallocator.h"
#include "common/listiterator.h"
#include "common/listnode.h"

#include <memory>
#include <new>

namespace Common {

// Doubly linked ring through a sentinel node that is allocated on first use,
// by const operations too, so even readers of a shared list need its owner's
// lock. Reading end() yields the sentinel's default-constructed value.
// Every node default-constructs its value; elements are put in by assignment,
// never by copy construction.
// Cost: no count is stored. size() walks the whole list on every call, so test
// empty() instead and never loop on size().
template <class T, class Alloc = DefaultAllocator>
class list {
public:
    typedef ListIterator<T, T&, T*> iterator;
    typedef ListIterator<T, const T&, const T*> const_iterator;

    list() : m_pSentinel(nullptr), m_initialized(false) {}

    list(const list& other) : m_pSentinel(nullptr), m_initialized(false) {
        initialize();
        appendCopiesOf(other);
    }

    // A list that never had a sentinel has nothing to give back.
    ~list() {
        if (!m_initialized) return;
        clear();
        destroy(m_pSentinel);
        putNode(m_pSentinel);
    }

    list& operator=(const list& other) {
        if (this == &other) return *this;
        clear();
        appendCopiesOf(other);
        return *this;
    }

    void clear() {
        if (!m_initialized) initialize();
        ListNode<T>* node = m_pSentinel->m_pNext;
        while (node != m_pSentinel) {
            ListNode<T>* done = node;
            node = node->m_pNext;
            destroy(done);
            putNode(done);
        }
        m_pSentinel->m_pNext = m_pSentinel;
        m_pSentinel->m_pPrevious = m_pSentinel;
    }

    iterator begin() {
        if (!m_initialized) initialize();
        return iterator(m_pSentinel->m_pNext);
    }
    const_iterator begin() const {
        if (!m_initialized) initialize();
        return const_iterator(m_pSentinel->m_pNext);
    }
    iterator end() {
        if (!m_initialized) initialize();
        return iterator(m_pSentinel);
    }
    const_iterator end() const {
        if (!m_initialized) initialize();
        return const_iterator(m_pSentinel);
    }

    bool empty() const {
        if (!m_initialized) initialize();
        return m_pSentinel->m_pNext == m_pSentinel;
    }

    // Walks every node: O(n) on each call.
    unsigned int size() const {
        unsigned int count = 0;
        for (const_iterator it = begin(); it != end(); ++it) ++count;
        return count;
    }

    iterator insert(iterator position, const T& value) {
        if (!m_initialized) initialize();
        ListNode<T>* node = createNode(value);
        ListNode<T>* next = position.m_pNode;
        node->m_pNext = next;
        node->m_pPrevious = next->m_pPrevious;
        next->m_pPrevious->m_pNext = node;
        next->m_pPrevious = node;
        return iterator(node);
    }

    void insert(iterator position, const_iterator first, const_iterator last) {
        for (; first != last; ++first) insert(position, *first);
    }

    // Erasing end() is refused: the sentinel stays and end() is returned.
    iterator erase(iterator position) {
        if (!m_initialized) initialize();
        ListNode<T>* node = position.m_pNode;
        if (node == m_pSentinel) return end();
        ListNode<T>* next = node->m_pNext;
        ListNode<T>* previous = node->m_pPrevious;
        previous->m_pNext = next;
        next->m_pPrevious = previous;
        destroy(node);
        putNode(node);
        return iterator(next);
    }

    void push_back(const T& value) { insert(end(), value); }
    void push_front(const T& value) { insert(begin(), value); }
    void pop_front() { erase(begin()); }
    void pop_back() { erase(--end()); }

    // Erases every element equal to value. When value is itself an element of
    // this list, that element goes last, so value stays readable for the walk.
    void remove(const T& value) {
        iterator held;
        iterator it = begin();
        while (it != end()) {
            iterator next = it;
            ++next;
            if (*it == value) {
                if (std::addressof(*it) == std::addressof(value))
                    held = it;
                else
                    erase(it);
            }
            it = next;
        }
        if (held != iterator()) erase(held);
    }

    // Ascending by T's operator<; values move between nodes, nodes stay.
    void sort() { Common::sort(begin(), end(), LessThanPredicate<T>()); }

private:
    void initialize() const {
        ListNode<T>* sentinel = getNode();
        sentinel->m_pNext = sentinel;
        sentinel->m_pPrevious = sentinel;
        m_pSentinel = sentinel;
        m_initialized = true;
    }

    // A node whose value is default-constructed and whose links are unset.
    ListNode<T>* getNode() const {
        return construct(m_allocator.allocate(static_cast<unsigned int>(sizeof(ListNode<T>))));
    }

    // Default-initialises in place: T's default constructor for classes,
    // nothing at all for numbers, pointers and plain records.
    static ListNode<T>* construct(void* storage) { return ::new (storage) ListNode<T>; }

    ListNode<T>* createNode(const T& value) const {
        ListNode<T>* node = getNode();
        node->m_value = value;
        return node;
    }

    static void destroy(ListNode<T>* node) { node->~ListNode<T>(); }

    void putNode(ListNode<T>* node) const { m_allocator.deallocate(node); }

    void appendCopiesOf(const list& other) {
        for (const_iterator it = other.begin(); it != other.end(); ++it) insert(end(), *it);
    }

    mutable ListNode<T>* m_pSentinel;
    mutable bool m_initialized;
    Alloc m_allocator;
};

}  // namespace Common
