// Common::pair: two values held by value.
#pragma once

namespace Common {

// Two values held by value. The destructor is virtual so that a class derived
// from a pair is destroyed completely through a pointer to the pair; a pair is
// therefore never copied or cleared as raw memory.
template <class A, class B>
class pair {
public:
    pair() : first(), second() {}
    pair(const A& a, const B& b) : first(a), second(b) {}
    pair(const pair& other) : first(other.first), second(other.second) {}
    template <class A2, class B2>
    pair(const pair<A2, B2>& other) : first(other.first), second(other.second) {}
    virtual ~pair() {}

    pair& operator=(const pair& other) {
        first = other.first;
        second = other.second;
        return *this;
    }

    // The seconds are compared only when the firsts are equal.
    bool operator==(const pair& other) const { return first == other.first && second == other.second; }

    A first;
    B second;
};

}  // namespace Common
