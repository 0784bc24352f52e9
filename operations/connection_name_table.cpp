/*
 * Writes the next free row and raises the entry count last, so a call refused for lack of room
 * leaves the table unchanged.
 */
#include "operations/connection_name_table.h"

#include <cstring>

namespace Operations {
namespace ConnectionNameTable {

bool append(Table& table, const Common::string& id, const Common::string& name, InitiatorIdentifier::Form form) {
    const unsigned int row = table->wNumberEntries;
    if (row >= MAXIMUM_ROWS) return false;
    _CONNECTION_NAME_INITIATORID_PAIR& pair = table->connectionNameWWNPair[row];
    // Clearing first pads a short name with zeros. A name of 16 characters or more fills the field
    // and leaves no terminator, so readers must go by the width.
    std::memset(pair.bConnectionName, 0, sizeof(pair.bConnectionName));
    std::memcpy(pair.bConnectionName, name.c_str(), name.size() < NAME_WIDTH ? name.size() : NAME_WIDTH);
    InitiatorIdentifier::put(id, form, pair.initiatorID);
    table->wNumberEntries = static_cast<uint16_t>(row + 1);
    return true;
}

}  // namespace ConnectionNameTable
}  // namespace Operations
