// Wire layouts of a storage system's access lists and host attributes, both directions.
#pragma once

#include "sim/state/access_control_state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Sim {

constexpr size_t kHostAttributeLength = 40;
constexpr size_t kHostAttributeWwpn = 8;
constexpr size_t kHostAttributeAlias = 16;
constexpr size_t kHostAliasLength = 16;
constexpr size_t kFirstGenerationMostEntries = 64;

// Second generation: one access-control entry appended to `out`.
void putAccessEntry(const AccessEntryRow& entry, std::vector<uint8_t>& out);
// The entries of `list` from `from` to its end; nullopt when one is malformed or names a
// logical drive at or above `mostLogicalDrives`.
std::optional<std::vector<AccessEntryRow>> parseAccessEntries(const std::vector<uint8_t>& list, size_t from,
                                                              uint16_t mostLogicalDrives);

// First generation: the whole report, and the descriptors of a write from `from` on.
void putFirstGenerationList(bool enabled, const std::vector<AccessEntryRow>& entries, std::vector<uint8_t>& reply);
std::optional<std::vector<AccessEntryRow>> parseFirstGenerationEntries(const std::vector<uint8_t>& list, size_t from);

}  // namespace Sim
