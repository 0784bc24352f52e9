// Looking a name up in a string-keyed map by its text, without building a string key for it.
#pragma once

#include <cstring>

#include "common/ctlstring.h"

namespace Core {

// The first entry from `position` whose name equals the text: the same size and the same bytes,
// which is the map's own search with a key built from the text, minus the key's allocations.
template <class Iterator>
Iterator findNamed(Iterator position, Iterator last, const char* name) {
    const unsigned int length = static_cast<unsigned int>(std::strlen(name));
    for (; position != last; ++position) {
        const Common::string& key = (*position).first;
        if (key.size() == length && std::memcmp(key.c_str(), name, length) == 0) break;
    }
    return position;
}

}  // namespace Core
