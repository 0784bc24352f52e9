/*
 * Reads enclosure rows from the database, one by one or for a whole controller. The lookups by
 * location, box, processor number and expander number share one path: a kept query gives pairs of
 * row id and key, the lowest matching id is picked, and enclosureRow reads that row through a
 * cache of its own. The listing and the two counts query the database on each call.
 */
#include "sim/state/enclosure_rows.h"

#include "sim/state/kept_queries.h"
#include "sim/state/state_rows.h"

#include <sstream>

namespace Sim {

namespace {

// enclosureFrom reads these columns by position, so a column added, dropped or moved here needs
// the same change in its indexes. Each user appends its own WHERE clause.
const char* const kEnclosureColumns =
    "SELECT id, box, kind, port, bays, serial, product, revision, sep_product, external, box_index, sep,"
    " sep_number, expander_number, alarm_status, temp_status, valid_alarm_bits, connection_flags, path_present,"
    " path_failed, active_path, path_ports, path_boxes, controller_id FROM enclosures";

// An empty text gives no items and a trailing comma adds none: "1,2," gives two items, while
// "1,,2" gives three with an empty one in the middle.
std::vector<std::string> splitTexts(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) items.push_back(item);
    return items;
}

// Expects q to stand on a row selected with kEnclosureColumns. The locations come from a second
// query, so a list of enclosures costs one more query for each of its rows.
EnclosureRow enclosureFrom(Database& db, const Statement& q) {
    EnclosureRow e;
    e.id = q.integer(0);
    e.box = q.integer(1);
    e.kind = q.text(2);
    e.port = q.text(3);
    e.bays = q.integer(4);
    e.serial = q.text(5);
    e.product = q.text(6);
    e.revision = q.text(7);
    e.sepProduct = q.text(8);
    e.external = q.integer(9) != 0;
    // Derived from the kind, not stored. The location lookup and reportedEnclosureCount make the
    // same test in SQL, so the three have to change together.
    e.reported = e.kind != "backplane";
    e.boxIndex = static_cast<uint8_t>(q.integer(10));
    // The sep column decides whether there is a processor: when it is 0, sepNumber stays -1
    // whatever sep_number holds. For an expander, a NULL number is what says there is none.
    if (q.integer(11) != 0) e.sepNumber = q.integer(12);
    if (!q.isNull(13)) e.expanderNumber = q.integer(13);
    e.alarmStatus = static_cast<uint8_t>(q.integer(14));
    e.temperatureStatus = static_cast<uint8_t>(q.integer(15));
    e.validAlarmBits = static_cast<uint8_t>(q.integer(16));
    e.connectionFlags = static_cast<uint16_t>(q.integer(17));
    e.pathPresent = static_cast<uint8_t>(q.integer(18));
    e.pathFailed = static_cast<uint8_t>(q.integer(19));
    e.activePath = static_cast<uint8_t>(q.integer(20));
    e.pathPorts = splitTexts(q.text(21));
    e.pathBoxes = splitNumbers(q.text(22));
    e.controllerId = q.integer(23);
    Statement locations(db, "SELECT bus, target, half FROM enclosure_locations WHERE enclosure_id = ? ORDER BY rowid");
    locations.bind(1, e.id);
    while (locations.step())
        e.locations.push_back({static_cast<uint8_t>(locations.integer(0)), static_cast<uint8_t>(locations.integer(1)),
                               locations.text(2)});
    return e;
}

int64_t secondColumn(const Statement& row) { return row.integer(1); }

// The enclosure of the lowest row among a controller's whose key (the query's second column,
// integer where it is kept) is the one asked for: each box, processor or location of a controller
// is asked for in turn, so the keys of all of them are read once.
std::optional<EnclosureRow> firstEnclosure(Database& db, const char* idsAndKeys, int64_t owner, int64_t key) {
    // The list is valid only until the next kept query, so its first id is passed on by value at
    // once. It is the lowest because each query passed in orders by id.
    const std::vector<int64_t>& ids = keptGroup(db, idsAndKeys, owner, secondColumn, key);
    if (ids.empty()) return std::nullopt;
    return enclosureRow(db, ids.front());
}

}  // namespace

std::vector<EnclosureRow> enclosures(Database& db, int64_t owner) {
    Statement q(db, std::string(kEnclosureColumns) + " WHERE controller_id = ? ORDER BY id");
    q.bind(1, owner);
    std::vector<EnclosureRow> rows;
    while (q.step()) rows.push_back(enclosureFrom(db, q));
    return rows;
}

std::optional<EnclosureRow> enclosureRow(Database& db, int64_t id) {
    // Never deleted, so it stays usable during exit. A missing row is kept as nullopt too, and
    // asking for it again runs no query until the state version changes.
    static auto* kept = new KeptReads<int64_t, std::optional<EnclosureRow>>;
    return kept->get(db, id, [&]() -> std::optional<EnclosureRow> {
        static const std::string* sql = new std::string(std::string(kEnclosureColumns) + " WHERE id = ?");
        Statement q(db, *sql);
        q.bind(1, id);
        if (!q.step()) return std::nullopt;
        return enclosureFrom(db, q);
    });
}

// Bus and target are packed into one key, as the query does with its columns: bus 3 and target 2
// give 3 + 256 * 2 = 515. Both arguments are bytes, so no two pairs asked for share a key. The
// comparison with CAST leaves out rows whose key is NULL or has a fraction.
std::optional<EnclosureRow> enclosureAtLocation(Database& db, int64_t owner, bool sas, uint8_t bus, uint8_t target) {
    if (sas && target != 0) return std::nullopt;
    return firstEnclosure(db,
                          "SELECT e.id, l.bus + 256 * l.target FROM enclosures e JOIN enclosure_locations l"
                          " ON l.enclosure_id = e.id WHERE e.controller_id = ?1 AND e.kind != 'backplane'"
                          " AND l.bus + 256 * l.target = CAST(l.bus + 256 * l.target AS INTEGER) ORDER BY e.id",
                          owner, bus + 256 * int64_t{target});
}

// The typeof test leaves out a box kept as NULL or text, which could otherwise be read as a number
// and match.
std::optional<EnclosureRow> enclosureOfBox(Database& db, int64_t owner, int64_t box) {
    return firstEnclosure(
        db, "SELECT id, box FROM enclosures WHERE controller_id = ?1 AND typeof(box) = 'integer' ORDER BY id", owner,
        box);
}

// Tests sep as enclosureFrom does, so a number left in a row without a processor finds nothing.
std::optional<EnclosureRow> enclosureOfSep(Database& db, int64_t owner, int64_t number) {
    return firstEnclosure(db,
                          "SELECT id, sep_number FROM enclosures WHERE controller_id = ?1 AND sep != 0"
                          " AND typeof(sep_number) = 'integer' ORDER BY id",
                          owner, number);
}

std::optional<EnclosureRow> enclosureOfExpander(Database& db, int64_t owner, int64_t number) {
    return firstEnclosure(db,
                          "SELECT id, expander_number FROM enclosures WHERE controller_id = ?1"
                          " AND typeof(expander_number) = 'integer' ORDER BY id",
                          owner, number);
}

// A count yields one row even for an owner without enclosures, so the result of step needs no
// test.
int64_t reportedEnclosureCount(Database& db, int64_t owner) {
    Statement q(db, "SELECT count(*) FROM enclosures WHERE controller_id = ? AND kind != 'backplane'");
    q.bind(1, owner).step();
    return q.integer(0);
}

// Backplanes with an expander number count here, unlike in reportedEnclosureCount.
int64_t expanderCount(Database& db, int64_t owner) {
    Statement q(db, "SELECT count(*) FROM enclosures WHERE controller_id = ? AND expander_number IS NOT NULL");
    q.bind(1, owner).step();
    return q.integer(0);
}

}  // namespace Sim
