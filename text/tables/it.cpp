// Italian rows of the catalogue: rows/it.def, turned into the language's bytes at build time,
// as one constant array.

#include <iterator>

#include "text/keys.h"
#include "text/texttable.h"

namespace {

using Common::TextTables::TextRow;

constexpr TextRow kRows[] = {
#define KDX_TEXT(KEY, TEXT) {KEY, TEXT},
#include "encoded/it.def"
#undef KDX_TEXT
    // End mark: keeps the array well-formed while a language has no rows yet.
    {nullptr, nullptr}};

}  // namespace

Common::TextTables::TextTable Common::TextTables::italian() { return TextTable{kRows, std::size(kRows) - 1}; }
