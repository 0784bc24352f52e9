#pragma once
// The English table ends with rows this system adds for values of devices that the table's own
// rows leave without a text (the last block of text/rows/en.def, after the messages); no
// translated table carries them, so every language shows their English text.

#include <cstddef>
#include <cstring>

#include "text/texttable.h"

// The rows after the table's last message, counted in the rows file as built.
inline std::size_t addedEnglishValueRows() {
    const Common::TextTables::TextTable table = Common::TextTables::english();
    std::size_t added = 0;
    while (added < table.count && std::strncmp(table.rows[table.count - 1 - added].key, "STR_", 4) != 0) ++added;
    return added;
}
