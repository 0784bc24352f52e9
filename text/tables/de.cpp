// German rows of the catalogue: rows/de.def in ISO-8859-1, as one constant array.

#include "text/tables/rowtable.h"

namespace {
constexpr Common::TextTables::TextRow kRows[] = {
#include "encoded/de.def"
    KDX_END_OF_ROWS};
}  // namespace

KDX_TABLE_OF_ROWS(german)
