// A table of texts by exact key, filled from its rows on first use and never changed afterwards.
#pragma once

#include "common/ctlmap.h"
#include "common/ctlstring.h"

namespace Operations {

struct KeyedText {
    const char* key;
    const char* text;
};

typedef Common::map<Common::string, Common::string, Common::DefaultAllocator> KeyedTextTable;

// The text of the row with exactly that key, or `fallback` when no row has exactly that key.
template <unsigned int N>
Common::string keyedTextIn(KeyedTextTable& table, const KeyedText (&rows)[N], const Common::string& key,
                           const Common::string& fallback) {
    if (table.empty())
        for (const KeyedText& row : rows) table[row.key] = row.text;
    KeyedTextTable::const_iterator found = table.find(key);
    return found == table.end() ? fallback : (*found).second;
}

}  // namespace Operations
