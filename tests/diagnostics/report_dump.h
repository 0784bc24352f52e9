// A diagnostic report tree as text, one node a line, for comparing with dumps written by hand.
#pragma once

#include <string>

#include "core/attributecomposite.h"
#include "core/operationreturn.h"

// Each line: two blanks per level, the node's kind, then its values in key order. Kinds and keys
// lose their "ATTR_NAME_" prefix. Texts are quoted (bytes outside printable ASCII as \xNN);
// numbers carry their type (u8:, u16:, u32:, i32:, u64:); a map is {KEY=value ...}; a meta pair
// is <name value>. With `members` false, the member nodes below structures are left out.
std::string dumpReport(const Core::AttributeComposite& root, bool members = true);
// The report the result carries as "ATTR_NAME_DIAGNOSTIC_DATA"; "(no report)" when it has none.
std::string dumpReport(const Core::OperationReturn& result, bool members = true);
// One value as the dump shows it.
std::string dumpValue(const Core::AttributeValue& value);
