// Japanese rows of the catalogue: rows/ja.def in Shift-JIS, as one constant array.

#include "text/tables/rowtable.h"

namespace {
constexpr Common::TextTables::TextRow kRows[] = {
#include "encoded/ja.def"
    KDX_END_OF_ROWS};
}  // namespace

KDX_TABLE_OF_ROWS(japanese)
