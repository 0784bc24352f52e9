// Common::ListIterator: a position in a Common::list.
#pragma once

#include "common/listnode.h"

namespace Common {

template <class T, class Alloc>
class list;

// Position in a list: one node pointer. Stepping follows the ring, so
// ++ on end() gives begin() and -- on begin() gives end(). Dereferencing
// end() reads the sentinel's default-constructed value.
template <class T, class Ref, class Ptr>
class ListIterator {
public:
    typedef ListIterator<T, T&, T*> MutableIterator;

    ListIterator() : m_pNode(nullptr) {}
    explicit ListIterator(ListNode<T>* node) : m_pNode(node) {}
    // The copy constructor of the mutable form; the const form converts from it.
    ListIterator(const MutableIterator& other) : m_pNode(other.m_pNode) {}
    ListIterator& operator=(const ListIterator& other) = default;

    Ref operator*() const { return m_pNode->m_value; }
    Ptr operator->() const { return &m_pNode->m_value; }

    ListIterator& operator++() {
        m_pNode = m_pNode->m_pNext;
        return *this;
    }
    ListIterator operator++(int) {
        ListIterator before(*this);
        ++*this;
        return before;
    }
    ListIterator& operator--() {
        m_pNode = m_pNode->m_pPrevious;
        return *this;
    }
    ListIterator operator--(int) {
        ListIterator before(*this);
        --*this;
        return before;
    }

    bool operator==(const ListIterator& other) const { return m_pNode == other.m_pNode; }
    bool operator!=(const ListIterator& other) const { return m_pNode != other.m_pNode; }

private:
    template <class, class, class>
    friend class ListIterator;
    template <class, class>
    friend class list;

    ListNode<T>* m_pNode;
};

}  // namespace Common
