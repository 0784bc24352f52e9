#ifndef KDX_SCHEMA_LISTEQUALITY_H
#define KDX_SCHEMA_LISTEQUALITY_H

#include "common/ctllist.h"

// Lists held as attribute values (state lists, address lists) compare
// element by element, in order.
namespace Common {

template <class T, class Alloc>
bool operator==(const list<T, Alloc>& a, const list<T, Alloc>& b) {
    typename list<T, Alloc>::const_iterator i = a.begin();
    typename list<T, Alloc>::const_iterator j = b.begin();
    for (; i != a.end() && j != b.end(); ++i, ++j) {
        if (!(*i == *j)) return false;
    }
    return !(i != a.end()) && !(j != b.end());
}

}  // namespace Common

#endif
