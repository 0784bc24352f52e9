/*
 * Moves a storage system's access control between its two tables and the row structs. The control
 * row is read and saved whole, and the list is written whole too: a merge loads it, changes it in
 * memory and hands it to replaceAccessEntries(). These functions take several statements without a
 * transaction of their own, so a caller that reads, decides and saves must hold a write
 * transaction around all of it.
 */
#include "sim/state/access_control_state.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace Sim {

namespace {

// The numbers 1, 5 and 12 become "1,5,12", and an empty list becomes empty text; split() reverses
// both.
std::string joined(const std::vector<uint16_t>& numbers) {
    std::string text;
    for (uint16_t n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
}

// Empty items are skipped, but text that is not a number makes std::stoul throw, and a value above
// 65535 loses its high bits.
std::vector<uint16_t> split(const std::string& text) {
    std::vector<uint16_t> numbers;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) numbers.push_back(static_cast<uint16_t>(std::stoul(item)));
    return numbers;
}

// A short blob is filled up with zeros and a long one is cut: six stored bytes read as eight end
// in two zeros.
template <size_t N>
std::array<uint8_t, N> bytesOf(const std::vector<uint8_t>& blob) {
    std::array<uint8_t, N> bytes{};
    std::copy_n(blob.begin(), std::min(blob.size(), N), bytes.begin());
    return bytes;
}

}  // namespace

bool AccessControlRow::accepts(const uint8_t* presented) const {
    // Reads eight bytes from the pointer when access control is on, so callers check the list
    // length first.
    return !enabled || std::equal(key.begin(), key.end(), presented);
}

std::optional<AccessControlRow> accessControl(Database& db, int64_t storageSystem) {
    Statement q(db, "SELECT format, enabled, key, generation FROM access_control WHERE storage_system_id = ?");
    q.bind(1, storageSystem);
    if (!q.step()) return std::nullopt;
    AccessControlRow row;
    row.storageSystem = storageSystem;
    row.format = static_cast<int>(q.integer(0));
    row.enabled = q.integer(1) != 0;
    row.key = bytesOf<8>(q.blob(2));
    row.generation = static_cast<uint32_t>(q.integer(3));
    return row;
}

// Replacing deletes the old row and inserts a new one, so every column must be given here; one
// left out would fall back to NULL.
void saveAccessControl(Database& db, const AccessControlRow& row) {
    Statement(db,
              "INSERT OR REPLACE INTO access_control(storage_system_id, format, enabled, key, generation)"
              " VALUES(?,?,?,?,?)")
        .bind(1, row.storageSystem)
        .bind(2, row.format)
        .bind(3, row.enabled ? 1 : 0)
        .bindBlob(4, std::vector<uint8_t>(row.key.begin(), row.key.end()))
        .bind(5, row.generation)
        .run();
}

std::vector<AccessEntryRow> accessEntries(Database& db, int64_t storageSystem) {
    // Entries are inserted in list order, so sorting by id gives that order back.
    Statement q(db,
                "SELECT identifier_type, protocol, identifier, grant_all, logical_drives, access_flag"
                " FROM access_entries WHERE storage_system_id = ? ORDER BY id");
    q.bind(1, storageSystem);
    std::vector<AccessEntryRow> entries;
    while (q.step()) {
        AccessEntryRow e;
        e.identifierType = static_cast<uint8_t>(q.integer(0));
        e.protocol = static_cast<uint8_t>(q.integer(1));
        e.identifier = bytesOf<16>(q.blob(2));
        e.grantAll = q.integer(3) != 0;
        e.logicalDrives = split(q.text(4));
        e.accessFlag = static_cast<uint8_t>(q.integer(5));
        entries.push_back(e);
    }
    return entries;
}

// An empty list just deletes. Rewriting gives the rows new ids, so an entry's id must not be kept
// as a lasting reference.
void replaceAccessEntries(Database& db, int64_t storageSystem, const std::vector<AccessEntryRow>& entries) {
    Statement(db, "DELETE FROM access_entries WHERE storage_system_id = ?").bind(1, storageSystem).run();
    for (const AccessEntryRow& e : entries)
        Statement(db,
                  "INSERT INTO access_entries(storage_system_id, identifier_type, protocol, identifier, grant_all,"
                  " logical_drives, access_flag) VALUES(?,?,?,?,?,?,?)")
            .bind(1, storageSystem)
            .bind(2, e.identifierType)
            .bind(3, e.protocol)
            .bindBlob(4, std::vector<uint8_t>(e.identifier.begin(), e.identifier.end()))
            .bind(5, e.grantAll ? 1 : 0)
            .bind(6, joined(e.logicalDrives))
            .bind(7, e.accessFlag)
            .run();
}

void mergeAccessEntries(Database& db, int64_t storageSystem, const std::vector<AccessEntryRow>& changed) {
    std::vector<AccessEntryRow> entries = accessEntries(db, storageSystem);
    for (const AccessEntryRow& entry : changed) {
        // Type, protocol and identifier together decide what counts as the same entry. The search
        // also covers entries added earlier in this loop, so of two changes with one identity the
        // later wins.
        auto same = std::find_if(entries.begin(), entries.end(), [&](const AccessEntryRow& e) {
            return e.identifierType == entry.identifierType && e.protocol == entry.protocol &&
                   e.identifier == entry.identifier;
        });
        if (same == entries.end()) {
            entries.push_back(entry);
        } else {
            *same = entry;
        }
    }
    replaceAccessEntries(db, storageSystem, entries);
}

}  // namespace Sim
