// Common::map: key/value pairs kept in ascending key order in a list.
#pragma once

#include "common/ctllist.h"
#include "common/ctlpair.h"
#include "common/defaultallocator.h"

namespace Common {

// List of key/value pairs kept in ascending key order. Presence is decided
// only by K's ==, placement only by K's <, each with the stored key on the
// left. Cost: every operation is a linear walk from the front (find scans the
// whole list, it never stops at a greater key), and size() counts by walking:
// use empty(), and keep maps that grow with the device tree in mind.
// A lookup that misses reads end(), whose pair holds default members.
template <class K, class V, class Alloc = DefaultAllocator>
class map {
public:
    typedef pair<K, V> value_type;
    typedef list<value_type, Alloc> Entries;
    typedef typename Entries::iterator iterator;
    typedef typename Entries::const_iterator const_iterator;

    map() {}
    map(const map& other) { *this = other; }
    ~map() {}

    map& operator=(const map& other) {
        if (this != &other) m_entries = other.m_entries;
        return *this;
    }

    iterator begin() { return m_entries.begin(); }
    const_iterator begin() const { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator end() const { return m_entries.end(); }

    iterator find(const K& key) { return findFrom(begin(), end(), key); }
    const_iterator find(const K& key) const { return findFrom(begin(), end(), key); }

    // A present key gets the new value in place (false); a new key goes in
    // front of the first stored key that is not less than it (true).
    pair<iterator, bool> insert(const value_type& entry) {
        iterator found = find(entry.first);
        if (found != end()) {
            found->second = entry.second;
            return pair<iterator, bool>(found, false);
        }
        iterator position = begin();
        while (position != end() && position->first < entry.first) ++position;
        m_entries.insert(position, entry);
        return pair<iterator, bool>(find(entry.first), true);
    }

    V& operator[](const K& key) {
        iterator found = find(key);
        if (found == end()) found = insert(value_type(key, V())).first;
        return found->second;
    }

    unsigned int erase(const K& key) {
        unsigned int removed = 0;
        iterator found = find(key);
        if (found != end()) {
            ++removed;
            m_entries.erase(found);
        }
        return removed;
    }

    // Walks every pair: O(n) on each call.
    unsigned int size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

private:
    template <class I>
    static I findFrom(I position, I last, const K& key) {
        while (position != last && !(position->first == key)) ++position;
        return position;
    }

    Entries m_entries;
};

// Maps of 16-bit numbers held in attribute values compare by identity only:
// a map equals itself and no other map, whatever they hold.
inline bool operator==(const map<unsigned short, unsigned short>& left,
                       const map<unsigned short, unsigned short>& right) {
    return &left == &right;
}

}  // namespace Common
