// French rows of the catalogue: rows/fr.def in ISO-8859-1, as one constant array.

#include "text/tables/rowtable.h"

namespace {
constexpr Common::TextTables::TextRow kRows[] = {
#include "encoded/fr.def"
    KDX_END_OF_ROWS};
// One row for each of the 1,068 keys that every translated table carries.
static_assert(std::size(kRows) - 1 == 1068, "the French table writes every shared key once");
}  // namespace

KDX_TABLE_OF_ROWS(french)
