// Queries the responders ask again and again with the same parameter while the state stays as it
// was: a walk of a controller's drives asks once for each index, each box of a controller looks up
// its own enclosure and drives. Each is read once in full and kept until the state may have changed.
#pragma once

#include "sim/sim_database.h"

#include <cstdint>
#include <vector>

namespace Sim {

// The group a row of a kept query falls in, from the row as the query reads it.
using RowGroup = int64_t (*)(const Statement& row);

// The first column of the rows of a query with one parameter (?1) whose group is the one given,
// in the query's order; empty when there are none. Valid until the next call.
const std::vector<int64_t>& keptGroup(Database& db, const char* sql, int64_t parameter, RowGroup groupOf,
                                      int64_t group);
// The first column of every row of a query with one parameter (?1), in the query's order.
const std::vector<int64_t>& keptColumn(Database& db, const char* sql, int64_t parameter);

}  // namespace Sim
