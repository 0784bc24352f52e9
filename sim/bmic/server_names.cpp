#include "sim/bmic/bmic_replies.h"
#include "sim/state/controller_state_rows.h"
#include "sim/state/host_identifiers.h"
#include "sim/bmic/reply_record.h"
#include "sim/scsi/scsi_support.h"
#include "sim/base/wire_text.h"

#include <algorithm>
#include <optional>
#include <string>

namespace Sim {

namespace {

// The connection-name table: a 16-bit row count, then rows of a 16-character name and a 16-byte
// identifier (a port name in its first 8 bytes, or text); 63 rows fit the 2048-byte record.
constexpr size_t kServerNameRecord = 2048;
constexpr size_t kServerNameRow = 32;
constexpr size_t kServerNameWidth = 16;
constexpr size_t kIdentifierWidth = 16;
constexpr size_t kPortNameLength = 8;
constexpr size_t kMostServerNames = 63;

struct ServerName {
    std::string name;
    std::vector<uint8_t> identifier;
};

std::vector<uint8_t> bytesUpToZero(const uint8_t* field, size_t width) {
    return std::vector<uint8_t>(field, std::find(field, field + width, 0));
}

// One row as written; nothing when it names no one, has no name, or holds a port name with more
// than its 8 bytes.
std::optional<ServerName> serverNameAt(const uint8_t* row, bool byText) {
    const std::vector<uint8_t> name = bytesUpToZero(row, kServerNameWidth);
    const uint8_t* id = row + kServerNameWidth;
    std::vector<uint8_t> identifier;
    if (byText) {
        identifier = bytesUpToZero(id, kIdentifierWidth);
    } else {
        if (std::any_of(id + kPortNameLength, id + kIdentifierWidth, [](uint8_t b) { return b != 0; }))
            return std::nullopt;
        if (std::all_of(id, id + kPortNameLength, [](uint8_t b) { return b == 0; })) return std::nullopt;
        identifier.assign(id, id + kPortNameLength);
    }
    if (name.empty() || identifier.empty()) return std::nullopt;
    return ServerName{std::string(name.begin(), name.end()), identifier};
}

// The hosts the storage system knows, by their database rows, as the table names them.
std::vector<std::pair<int64_t, std::vector<uint8_t>>> knownHosts(Database& db, int64_t storageSystem, bool byText) {
    Statement q(db, "SELECT id, wwpn, access_id FROM initiators WHERE storage_system_id = ?");
    q.bind(1, storageSystem);
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> hosts;
    while (q.step()) {
        InitiatorRow host;
        host.wwpn = q.blob(1);
        host.accessId = q.text(2);
        hosts.push_back({q.integer(0), identifierOf(host, byText)});
    }
    return hosts;
}

// A row for a host the storage system has not seen yet makes it known, not logged in.
void addHost(Database& db, int64_t storageSystem, const ServerName& row, bool byText, size_t position) {
    Statement insert(db,
                     "INSERT INTO initiators(storage_system_id, wwpn, connection_name, host_mode, logged_in,"
                     " access_id, name_row) VALUES(?,?,?,'Default',0,?,?)");
    insert.bind(1, storageSystem).bindBlob(2, byText ? std::vector<uint8_t>() : row.identifier).bind(3, row.name);
    insert.bind(4, byText ? std::string(row.identifier.begin(), row.identifier.end()) : std::string())
        .bind(5, static_cast<int64_t>(position))
        .run();
}

}  // namespace

// The rows in the order they were last written.
ControlOutcome readServerNames(Database& db, const ControllerRow& c, const BmicCommand&, std::vector<uint8_t>& bytes) {
    if (!c.remote()) return invalidOpcode();
    bytes.assign(kServerNameRecord, 0);
    const bool byText = namesHostsByText(db, c);
    Statement q(db,
                "SELECT wwpn, connection_name, access_id FROM initiators WHERE storage_system_id = ?"
                " AND ifnull(connection_name, '') != '' ORDER BY name_row IS NULL, name_row, id LIMIT ?");
    q.bind(1, c.storageSystemId).bind(2, static_cast<int64_t>(kMostServerNames));
    uint16_t rows = 0;
    while (q.step()) {
        InitiatorRow host;
        host.wwpn = q.blob(0);
        host.accessId = q.text(2);
        uint8_t* row = bytes.data() + 2 + rows * kServerNameRow;
        copyText(row, kServerNameWidth, q.text(1));
        const std::vector<uint8_t> identifier = identifierOf(host, byText);
        std::copy_n(identifier.begin(), std::min(identifier.size(), kIdentifierWidth), row + kServerNameWidth);
        ++rows;
    }
    putLittleEndian(bytes.data(), rows);
    return {};
}

// The table written replaces the one kept: hosts it leaves out lose their names. Each row must
// name a host once, with a name.
ControlOutcome writeServerNames(Database& db, const ControllerRow& c, const BmicCommand& command,
                                std::vector<uint8_t>&) {
    if (!c.remote()) return invalidOpcode();
    if (command.detail != 0 || command.dataOut.size() < kServerNameRecord) return invalidField();
    const uint8_t* table = command.dataOut.data();
    const size_t count = table[0] | (table[1] << 8);
    if (count > kMostServerNames) return invalidFieldInParameters();
    const bool byText = namesHostsByText(db, c);
    std::vector<ServerName> rows;
    for (size_t i = 0; i < count; ++i) {
        auto row = serverNameAt(table + 2 + i * kServerNameRow, byText);
        const bool repeated = row && std::any_of(rows.begin(), rows.end(), [&](const ServerName& earlier) {
                                  return earlier.identifier == row->identifier;
                              });
        if (!row || repeated) return invalidFieldInParameters();
        rows.push_back(*row);
    }
    const auto hosts = knownHosts(db, c.storageSystemId, byText);
    Statement(db, "UPDATE initiators SET connection_name = '', name_row = NULL WHERE storage_system_id = ?")
        .bind(1, c.storageSystemId)
        .run();
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto host = std::find_if(hosts.begin(), hosts.end(),
                                       [&](const auto& known) { return known.second == rows[i].identifier; });
        if (host == hosts.end()) {
            addHost(db, c.storageSystemId, rows[i], byText, i);
            continue;
        }
        Statement(db, "UPDATE initiators SET connection_name = ?, name_row = ? WHERE id = ?")
            .bind(1, rows[i].name)
            .bind(2, static_cast<int64_t>(i))
            .bind(3, host->first)
            .run();
    }
    return {};
}

}  // namespace Sim
