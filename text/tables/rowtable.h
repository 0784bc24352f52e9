// What a language's table file needs: the key constants, the row type and the row macro, so a
// table file is its rows file between an array's braces.
#pragma once

#include <iterator>

#include "text/keys.h"
#include "text/texttable.h"

// A row of a rows file: its key is the key constant, so a key without an English row is an error.
#define KDX_TEXT(KEY, TEXT) {KEY, TEXT},
// Closes a table's array; keeps it well-formed while its language has no rows yet.
#define KDX_END_OF_ROWS \
    { nullptr, nullptr }
// The table function of the array kRows, its end mark not counted.
#define KDX_TABLE_OF_ROWS(function) \
    Common::TextTables::TextTable Common::TextTables::function() { return TextTable{kRows, std::size(kRows) - 1}; }
