// Japanese rows of the catalogue: rows/ja.def in Shift-JIS, as one constant array.

#include "text/tables/rowtable.h"

namespace {
constexpr Common::TextTables::TextRow kRows[] = {
#include "encoded/ja.def"
    KDX_END_OF_ROWS};
// The keys every translated table shares, and the character-set row before them.
static_assert(std::size(kRows) - 1 == 1069, "the Japanese table holds 1,069 rows");
}  // namespace

KDX_TABLE_OF_ROWS(japanese)
