// The access paths a drive or enclosure record lists: eight ports, then eight box numbers, one
// member per path and path number (sMultiPathPort1 to 8, bMultiPathBox1 to 8), side by side.
#pragma once

#include <cstddef>
#include <cstring>

#include "common/ctlstring.h"

namespace PathMembers {

constexpr unsigned int kPaths = 8;

// The members of each kind follow one another, so path n lies n members past the first.
template <class Record>
constexpr bool sideBySide() {
    return offsetof(Record, sMultiPathPort8) ==
               offsetof(Record, sMultiPathPort1) + (kPaths - 1) * sizeof(Record::sMultiPathPort1) &&
           offsetof(Record, bMultiPathBox8) ==
               offsetof(Record, bMultiPathBox1) + (kPaths - 1) * sizeof(Record::bMultiPathBox1);
}

// The port of path n, cut at its first zero byte.
template <class Record>
Common::string port(const Record& record, unsigned int n) {
    static_assert(sideBySide<Record>(), "the path members follow one another");
    const char* text = reinterpret_cast<const char*>(&record) + offsetof(Record, sMultiPathPort1) +
                       n * sizeof(Record::sMultiPathPort1);
    return Common::string(text, static_cast<unsigned int>(strnlen(text, sizeof(Record::sMultiPathPort1))));
}

// The box of path n.
template <class Record>
unsigned int box(const Record& record, unsigned int n) {
    static_assert(sideBySide<Record>(), "the path members follow one another");
    return reinterpret_cast<const unsigned char*>(
        &record)[offsetof(Record, bMultiPathBox1) + n * sizeof(Record::bMultiPathBox1)];
}

}  // namespace PathMembers
