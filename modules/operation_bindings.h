// Which declared operations each device kind offers, in the order its devices run them.
#pragma once

namespace Modules {

// Binds the program's (kind, operation) pairs, grouped by kind; within a kind, re-enumeration
// performs the reads and discoveries and offers the writes in binding order. Only declared
// pairs are bound: an operation no module declares yet is simply not offered.
void BindOperations();

}  // namespace Modules
