// A storage system's access control as it keeps it: whether it is on, its management key, the
// generation number that every change raises, and the access list (first- or second-generation form).
#pragma once

#include "sim/state/sim_database.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Sim {

using AccessKey = std::array<uint8_t, 8>;

struct AccessControlRow {
    int64_t storageSystem = 0;
    int format = 2;  // 1: first-generation list and commands; 2: second generation
    bool enabled = true;
    AccessKey key{};  // all zero: no key set
    uint32_t generation = 1;

    // While access control is on only the stored key opens it (eight zero bytes when none was
    // stored); while it is off any key does.
    bool accepts(const uint8_t* presented) const;
};

struct AccessEntryRow {
    uint8_t identifierType = 1;            // second generation: 1 a transport identifier
    uint8_t protocol = 0;                  // of a transport identifier: 0 Fibre Channel, 6 SAS
    std::array<uint8_t, 16> identifier{};  // first generation: two 8-byte identifiers
    bool grantAll = true;
    std::vector<uint16_t> logicalDrives;  // when not granting all, ascending
    uint8_t accessFlag = 0;               // first generation
};

std::optional<AccessControlRow> accessControl(Database& db, int64_t storageSystem);
void saveAccessControl(Database& db, const AccessControlRow& row);

std::vector<AccessEntryRow> accessEntries(Database& db, int64_t storageSystem);
void replaceAccessEntries(Database& db, int64_t storageSystem, const std::vector<AccessEntryRow>& entries);
// Each changed entry replaces the stored entry with the same identifier, or is added; the
// others stay as they are.
void mergeAccessEntries(Database& db, int64_t storageSystem, const std::vector<AccessEntryRow>& changed);

}  // namespace Sim
