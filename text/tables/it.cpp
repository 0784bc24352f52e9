// Italian rows of the catalogue: rows/it.def in ISO-8859-1, as one constant array.

#include "text/tables/rowtable.h"

namespace {
constexpr Common::TextTables::TextRow kRows[] = {
#include "encoded/it.def"
    KDX_END_OF_ROWS};
// The keys the translated tables share: each overlays exactly these English rows.
static_assert(std::size(kRows) - 1 == 1068, "the Italian table holds one row per key of the shared set");
}  // namespace

KDX_TABLE_OF_ROWS(italian)
