// English rows of the catalogue: rows/en.def in ISO-8859-1, as one constant array.

#include "text/tables/rowtable.h"

namespace {
constexpr Common::TextTables::TextRow kRows[] = {
#include "encoded/en.def"
    KDX_END_OF_ROWS};
}  // namespace

KDX_TABLE_OF_ROWS(english)
