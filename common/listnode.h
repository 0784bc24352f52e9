// Common::ListNode: one link of a list's ring.
#pragma once

namespace Common {

// One link of a list's ring; the list's sentinel is a node like any other.
template <class T>
struct ListNode {
    ListNode* m_pNext;
    ListNode* m_pPrevious;
    T m_value;
};

}  // namespace Common
