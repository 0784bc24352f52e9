/*
 * Wraps one SQLite connection, its prepared statements and its transactions in objects whose
 * destructors release them. Errors from opening, preparing, stepping and exec() become
 * DatabaseError, which unwinds through an open Transaction and rolls it back. The tables must
 * exist before a Statement that names them is built, because preparing already looks them up.
 * Statements must be gone before their Database, since sqlite3_close() refuses to close a
 * connection that still has unfinalized ones.
 */
#include "sim/sim_database.h"

namespace Sim {

namespace {

// Long enough for a queue of CLI runs and test processes; short enough to fail visibly.
constexpr int kBusyTimeoutMs = 30000;

// Running this again keeps existing tables and their rows, but it also adds no new column to a
// table that is already there. No foreign keys are declared, so deleting a parent row leaves its
// children for the caller to remove. The initiators table sets no uniqueness on wwpn, so a writer
// has to update first and insert only when nothing matched.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS hbas(
  id INTEGER PRIMARY KEY, slot INTEGER, model_code INTEGER, node_wwn BLOB, port_wwn BLOB,
  pci_bus INTEGER, pci_device INTEGER, pci_function INTEGER);
CREATE TABLE IF NOT EXISTS storage_systems(
  id INTEGER PRIMARY KEY, product_id TEXT, chassis_serial TEXT, box_name TEXT);
CREATE TABLE IF NOT EXISTS controllers(
  id INTEGER PRIMARY KEY, hba_id INTEGER, storage_system_id INTEGER, config_owner INTEGER,
  slot INTEGER, model_code INTEGER, firmware TEXT, serial TEXT, chassis_serial TEXT,
  cache_serial TEXT, access_id TEXT, hardware_name TEXT, product_id TEXT, sas INTEGER,
  max_logical INTEGER, max_physical INTEGER, pci_bus INTEGER, pci_device INTEGER,
  pci_function INTEGER, role TEXT);
CREATE TABLE IF NOT EXISTS physical_drives(
  id INTEGER PRIMARY KEY, controller_id INTEGER, number INTEGER, port TEXT, box INTEGER,
  bay INTEGER, blocks INTEGER, model TEXT, serial TEXT, firmware TEXT, interface TEXT,
  rpm INTEGER, link_rate INTEGER);
CREATE TABLE IF NOT EXISTS arrays(id INTEGER PRIMARY KEY, controller_id INTEGER, position INTEGER);
CREATE TABLE IF NOT EXISTS array_drives(array_id INTEGER, drive_id INTEGER, role TEXT);
CREATE TABLE IF NOT EXISTS logical_drives(
  id INTEGER PRIMARY KEY, controller_id INTEGER, array_id INTEGER, number INTEGER,
  fault_tolerance INTEGER, distribution INTEGER, parity_groups INTEGER,
  consumed_drives INTEGER, stripe_blocks INTEGER, blocks INTEGER, data_offset INTEGER,
  label TEXT, access_name TEXT, in_use INTEGER);
CREATE TABLE IF NOT EXISTS enclosures(
  id INTEGER PRIMARY KEY, controller_id INTEGER, box INTEGER, kind TEXT, port TEXT,
  bays INTEGER, serial TEXT, sep INTEGER);
CREATE TABLE IF NOT EXISTS tape_drives(
  id INTEGER PRIMARY KEY, controller_id INTEGER, number INTEGER, model TEXT, serial TEXT);
CREATE TABLE IF NOT EXISTS initiators(
  id INTEGER PRIMARY KEY, storage_system_id INTEGER, wwpn BLOB, connection_name TEXT,
  host_mode TEXT);
CREATE TABLE IF NOT EXISTS request_log(
  seq INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER, call TEXT, handle INTEGER,
  code INTEGER, direction INTEGER, opcode INTEGER, detail INTEGER, unit INTEGER, cdb TEXT,
  length INTEGER, extra INTEGER, result INTEGER, scsi_status INTEGER,
  command_status INTEGER);
CREATE TABLE IF NOT EXISTS faults(
  id INTEGER PRIMARY KEY, kind TEXT, opcode INTEGER, remaining INTEGER,
  library_status INTEGER, scsi_status INTEGER, command_status INTEGER,
  sense_key INTEGER, asc INTEGER, ascq INTEGER);
CREATE TABLE IF NOT EXISTS enclosure_state(
  enclosure_id INTEGER PRIMARY KEY, stored_mode INTEGER, current_mode INTEGER, firmware TEXT,
  chassis_page BLOB, switch_page BLOB, revision_image BLOB, revision_offset INTEGER,
  unready_polls INTEGER);
CREATE TABLE IF NOT EXISTS firmware_downloads(
  seq INTEGER PRIMARY KEY AUTOINCREMENT, enclosure_id INTEGER, mode INTEGER, buffer_offset INTEGER,
  data BLOB);
CREATE TABLE IF NOT EXISTS access_control(
  storage_system_id INTEGER PRIMARY KEY, format INTEGER, enabled INTEGER, key BLOB,
  generation INTEGER);
CREATE TABLE IF NOT EXISTS access_entries(
  id INTEGER PRIMARY KEY, storage_system_id INTEGER, identifier_type INTEGER, protocol INTEGER,
  identifier BLOB, grant_all INTEGER, logical_drives TEXT, access_flag INTEGER);
CREATE TABLE IF NOT EXISTS mode_pages(
  object_kind INTEGER, object_row INTEGER, page INTEGER, bytes BLOB,
  PRIMARY KEY(object_kind, object_row, page));
CREATE TABLE IF NOT EXISTS logical_drive_blocks(
  logical_drive_id INTEGER, block INTEGER, data BLOB, PRIMARY KEY(logical_drive_id, block));
CREATE TABLE IF NOT EXISTS removed_logical_drives(
  id INTEGER PRIMARY KEY, controller_id INTEGER, number INTEGER, access_name TEXT);
CREATE TABLE IF NOT EXISTS host_dropped_logical_drives(logical_drive_id INTEGER PRIMARY KEY);
)SQL";

}  // namespace

Database::Database(const std::string& path) : path_(path) {
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at
    // the same time.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the message, so the text is
        // copied before closing. The close is needed here because the destructor does not run when
        // a constructor throws.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Write-ahead logging lets readers go on while another process writes. An in-memory database
    // keeps its own journal mode without an error.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
}

Database::~Database() { sqlite3_close(db_); }

// Accepts several statements separated by semicolons, as the schema needs, and drops any rows. It
// stops at the first failure; what ran before that stays unless a transaction is rolled back.
void Database::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocates the error text, so it is copied into a string and freed before the
        // throw.
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw DatabaseError(message);
    }
}

void Database::createSchema() { exec(kSchema); }

// Looks for the meta table alone. That stands for the whole schema only as long as createSchema()
// runs inside a transaction, where the tables appear together or not at all.
bool Database::hasSchema() {
    Statement query(*this, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='meta'");
    return query.step() && query.integer(0) == 1;
}

// If preparing fails, SQLite leaves the statement pointer null, so the throw leaks nothing
// although the destructor is skipped.
Statement::Statement(Database& db, const char* sql) : db_(db.handle()) {
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
        throw DatabaseError(std::string("cannot prepare: ") + sqlite3_errmsg(db_));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Positions start at 1 here, while the column readers below count from 0. Returning the statement
// lets calls be chained up to run().
Statement& Statement::bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string may die before the
// statement is stepped.
Statement& Statement::bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindBlob(int index, const std::vector<uint8_t>& bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

// Column values belong to the current row and are valid only until the next step. A lock still
// held after the busy timeout ends up in the throw as well.
bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DatabaseError(std::string("step failed: ") + sqlite3_errmsg(db_));
}

// An INSERT or UPDATE is done after its first step, so the loop body is never entered; rows of a
// query would be discarded.
void Statement::run() {
    while (step()) {
    }
}

// A NULL column reads as 0; isNull() tells the two apart.
int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

// NULL gives an empty string, and the text ends at its first zero byte.
std::string Statement::text(int column) const {
    const unsigned char* value = sqlite3_column_text(stmt_, column);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

std::vector<uint8_t> Statement::blob(int column) const {
    // The pointer is fetched before the size, the order SQLite asks for, as fetching may convert
    // the value. Both NULL and a blob of length zero give a null pointer and so an empty vector.
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
}

// Ask before reading the column in another type, because SQLite leaves the reported type undefined
// after a conversion.
bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    // The write form waits for the lock here, up to the busy timeout. SQLite does not nest BEGIN,
    // so a second Transaction on the same connection throws.
    db_.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    // Calls SQLite directly and ignores the result, because exec() could throw from a destructor
    // during unwinding.
    if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // Cleared only after COMMIT succeeded; if that throws, the destructor still rolls back.
    open_ = false;
}

}  // namespace Sim
