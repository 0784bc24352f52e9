// French rows of the catalogue: rows/fr.def in ISO-8859-1, as one constant array.

#include "text/tables/rowtable.h"

namespace {
constexpr Common::TextTables::TextRow kRows[] = {
#include "encoded/fr.def"
    KDX_END_OF_ROWS};
}  // namespace

KDX_TABLE_OF_ROWS(french)
