// Spanish rows of the catalogue: rows/es.def in ISO-8859-1, as one constant array.

#include "text/tables/rowtable.h"

namespace {
constexpr Common::TextTables::TextRow kRows[] = {
#include "encoded/es.def"
    KDX_END_OF_ROWS};
// The keys the translated tables share: each overlays exactly these English rows.
static_assert(std::size(kRows) - 1 == 1068, "the Spanish table holds one row per key of the shared set");
}  // namespace

KDX_TABLE_OF_ROWS(spanish)
