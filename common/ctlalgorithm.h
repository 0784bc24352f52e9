// Generic algorithms of the foundation containers: find, swap, sort and their kin.
#pragma once

#include <utility>

#include "common/ctlpair.h"

namespace Common {

// First position in [first, last) whose element equals value (element == value).
template <class I, class T>
I find(I first, I last, const T& value) {
    while (first != last && !(*first == value)) ++first;
    return first;
}

// Moves where the element can be moved, so exchanging two texts copies neither.
template <class T>
void swap(T& a, T& b) {
    if (&a == &b) return;
    T t(std::move(a));
    a = std::move(b);
    b = std::move(t);
}

// Exchange (bubble) sort: pred(x, y) true lets x stay before y. Always makes
// n(n-1)/2 calls and exchanges equal neighbours under a strict predicate, so
// equal keys do not keep their order. Listings depend on this exact order:
// do not replace it with a library sort.
template <class I, class Pred>
void sort(I first, I last, Pred pred) {
    unsigned int n = 0;
    for (I i = first; i != last; ++i) ++n;
    for (; n > 1; --n) {
        I p = first;
        I q = first;
        ++q;
        for (unsigned int round = 1; round < n; ++round, ++p, ++q) {
            if (!pred(*p, *q)) Common::swap(*p, *q);
        }
    }
}

template <class T>
class LessThanPredicate {
public:
    bool operator()(const T& a, const T& b) const { return a < b; }
};

template <class A, class B>
pair<A, B> make_pair(A a, B b) {
    return pair<A, B>(a, b);
}

// Same size, and equal elements at each place in order: a symmetric relation.
template <class C>
bool sameSequence(const C& left, const C& right) {
    if (left.size() != right.size()) return false;
    typename C::const_iterator other = right.begin();
    for (typename C::const_iterator it = left.begin(); it != left.end(); ++it, ++other)
        if (!(*it == *other)) return false;
    return true;
}

}  // namespace Common
