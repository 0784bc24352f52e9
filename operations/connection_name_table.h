// The controller's connection-name table: up to 63 rows of (connection name, initiator id).
#pragma once

#include "commands/structures/initiator_connection_structures.h"
#include "common/ctlcopyptr.h"
#include "common/ctlstring.h"
#include "storage/initiator_identifier.h"

namespace Operations {
namespace ConnectionNameTable {

const unsigned int MAXIMUM_ROWS = 63;
const unsigned int NAME_WIDTH = 16;

typedef Common::copy_ptr<_CONNECTION_NAME_INTIATORID_ENTRIES> Table;

// Appends a row (the name cut to 16 characters, the id in the box's form); false, and nothing
// added, once the table is full.
bool append(Table& table, const Common::string& id, const Common::string& name, InitiatorIdentifier::Form form);

}  // namespace ConnectionNameTable
}  // namespace Operations
