/*
 * Wraps one SQLite connection to the state file: it opens and checks the file, creates the tables,
 * and lends out prepared statements. A Statement takes a prepared query from the connection's idle
 * pool and gives it back when destroyed, so both it and a Transaction must end before their
 * Database does. A Transaction begins in its constructor and rolls back in its destructor unless
 * it was committed. The connection tells an attached rider of these steps, which lets the rider
 * add its own writes just before a commit. stateVersion combines several counters, so that a
 * caller can notice that the state changed.
 */
#include "sim/state/sim_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace Sim {

namespace {

constexpr const char* kMemoryDatabase = ":memory:";
constexpr mode_t kOwnerOnly = 0600;

// Long enough for a queue of CLI runs and test processes; short enough to fail visibly.
constexpr int kBusyTimeoutMs = 30000;
// Enough for every query shape the responders use; more would only hold memory.
constexpr size_t kMostIdlePerQuery = 4;
// Addresses of query texts remembered; past this many (texts built afresh each time) they are forgotten.
constexpr size_t kMostRememberedAddresses = 256;

// IF NOT EXISTS lets this run again on a state that already has its tables. It also means that a
// column added here does not reach a table that exists already.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS hbas(
  id INTEGER PRIMARY KEY, slot INTEGER, model_code INTEGER, node_wwn BLOB, port_wwn BLOB,
  pci_domain INTEGER, pci_bus INTEGER, pci_device INTEGER, pci_function INTEGER,
  location_form INTEGER, cabinet INTEGER, cell INTEGER, io_cabinet INTEGER, io_bay INTEGER,
  io_chassis INTEGER);
CREATE TABLE IF NOT EXISTS storage_systems(
  id INTEGER PRIMARY KEY, product_id TEXT, chassis_serial TEXT, box_name TEXT, node_wwn BLOB,
  lock_holder TEXT, redundancy_mode INTEGER, redundancy_supported INTEGER,
  explicit_submode INTEGER, box_product TEXT);
CREATE TABLE IF NOT EXISTS controllers(
  id INTEGER PRIMARY KEY, storage_system_id INTEGER, config_owner INTEGER, position INTEGER,
  slot INTEGER, model_code INTEGER, firmware TEXT, serial TEXT, chassis_serial TEXT,
  cache_serial TEXT, product_id TEXT, sas INTEGER,
  max_logical INTEGER, max_physical INTEGER, pci_domain INTEGER, pci_bus INTEGER,
  pci_device INTEGER, pci_function INTEGER, location_form INTEGER, cabinet INTEGER,
  cell INTEGER, io_cabinet INTEGER, io_bay INTEGER, io_chassis INTEGER, role TEXT,
  controller_flags INTEGER, more_flags INTEGER, yet_more_flags INTEGER, features INTEGER,
  pkw INTEGER, marketing_revision INTEGER, build INTEGER, max_safe_stripe_mb INTEGER,
  max_stripe_r01 INTEGER, max_stripe_r45 INTEGER, max_stripe_r6 INTEGER, buses INTEGER,
  port_wwn BLOB, surface_delay INTEGER, mnp_delay INTEGER, expansion_memory INTEGER,
  redundancy_failure INTEGER, slot_flag INTEGER, lun_ownership TEXT,
  preferred_ownership TEXT, disabled INTEGER);
CREATE TABLE IF NOT EXISTS remote_paths(
  id INTEGER PRIMARY KEY, controller_id INTEGER, hba_id INTEGER, host_controller_id INTEGER,
  hba_port INTEGER);
CREATE TABLE IF NOT EXISTS controller_ports(
  controller_id INTEGER, position INTEGER, external INTEGER, name TEXT, sas_address BLOB);
CREATE TABLE IF NOT EXISTS controller_records(
  controller_id INTEGER, kind TEXT, bytes BLOB, PRIMARY KEY(controller_id, kind));
CREATE TABLE IF NOT EXISTS cache_modules(
  controller_id INTEGER PRIMARY KEY, present INTEGER, total_kib INTEGER,
  non_battery_kib INTEGER, read_percent INTEGER, write_percent INTEGER,
  default_read_percent INTEGER, default_write_percent INTEGER, flags INTEGER,
  disable_code INTEGER, batteries INTEGER, charged INTEGER, failed INTEGER,
  parity_read_errors INTEGER, parity_write_errors INTEGER, disabled INTEGER, read_kib INTEGER,
  write_kib INTEGER);
CREATE TABLE IF NOT EXISTS physical_drives(
  id INTEGER PRIMARY KEY, controller_id INTEGER, number INTEGER, port TEXT, box INTEGER,
  bay INTEGER, blocks INTEGER, model TEXT, serial TEXT, firmware TEXT, interface TEXT,
  rpm INTEGER, link_rate INTEGER, status TEXT, gbx_unsupported INTEGER, erase_word INTEGER,
  ncq INTEGER, stamped INTEGER, active_path INTEGER);
CREATE TABLE IF NOT EXISTS drive_paths(
  drive_id INTEGER, path INTEGER, port TEXT, box INTEGER, failed INTEGER);
CREATE TABLE IF NOT EXISTS drive_records(
  drive_id INTEGER, kind TEXT, bytes BLOB, PRIMARY KEY(drive_id, kind));
CREATE TABLE IF NOT EXISTS arrays(id INTEGER PRIMARY KEY, controller_id INTEGER, position INTEGER);
CREATE TABLE IF NOT EXISTS array_drives(
  array_id INTEGER, drive_id INTEGER, role TEXT, replaces INTEGER);
CREATE TABLE IF NOT EXISTS logical_drives(
  id INTEGER PRIMARY KEY, controller_id INTEGER, array_id INTEGER, number INTEGER,
  fault_tolerance INTEGER, distribution INTEGER, parity_groups INTEGER,
  consumed_drives INTEGER, stripe_blocks INTEGER, blocks INTEGER, data_offset INTEGER,
  label TEXT, access_name TEXT, in_use INTEGER, unit_status INTEGER, blocks_left INTEGER,
  media_exchanged INTEGER, expand_failure INTEGER, path_failure INTEGER, erase_word INTEGER,
  cache_disabled INTEGER, surface_status INTEGER, surface_pass_time INTEGER,
  surface_pass_count INTEGER, surface_reassigned INTEGER, config_version INTEGER,
  boot_disabled INTEGER, original_drives TEXT, sectors INTEGER, data_drives TEXT,
  original_record BLOB, transformation_reads INTEGER, transformation_order INTEGER,
  owner_slot INTEGER, preferred_slot INTEGER);
CREATE TABLE IF NOT EXISTS transformation_pace(controller_id INTEGER PRIMARY KEY, reads INTEGER);
CREATE TABLE IF NOT EXISTS erase_pace(controller_id INTEGER PRIMARY KEY, reads INTEGER);
CREATE TABLE IF NOT EXISTS erase_progress(
  kind TEXT, row_id INTEGER, reads INTEGER, reads_left INTEGER, delete_after INTEGER,
  PRIMARY KEY(kind, row_id));
CREATE TABLE IF NOT EXISTS disk_extents(
  id INTEGER PRIMARY KEY, logical_drive_id INTEGER, number INTEGER, offset_bytes INTEGER,
  size_bytes INTEGER, mount_point TEXT);
CREATE TABLE IF NOT EXISTS enclosures(
  id INTEGER PRIMARY KEY, controller_id INTEGER, box INTEGER, kind TEXT, port TEXT,
  bays INTEGER, serial TEXT, sep INTEGER, sep_number INTEGER, sep_product TEXT,
  expander_number INTEGER, box_index INTEGER, product TEXT, revision TEXT, external INTEGER,
  alarm_status INTEGER, temp_status INTEGER, valid_alarm_bits INTEGER,
  connection_flags INTEGER, path_present INTEGER, path_failed INTEGER, active_path INTEGER,
  path_ports TEXT, path_boxes TEXT);
CREATE TABLE IF NOT EXISTS enclosure_locations(
  enclosure_id INTEGER, bus INTEGER, target INTEGER, half TEXT);
CREATE TABLE IF NOT EXISTS tape_drives(
  id INTEGER PRIMARY KEY, controller_id INTEGER, number INTEGER, model TEXT, serial TEXT,
  port TEXT, box INTEGER, bay INTEGER, boot_recovery INTEGER);
CREATE TABLE IF NOT EXISTS initiators(
  id INTEGER PRIMARY KEY, storage_system_id INTEGER, wwpn BLOB, connection_name TEXT,
  host_mode TEXT, logged_in INTEGER, access_id TEXT, name_row INTEGER);
CREATE TABLE IF NOT EXISTS request_log(
  seq INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER, call TEXT, handle INTEGER,
  code INTEGER, direction INTEGER, opcode INTEGER, detail INTEGER, unit INTEGER, cdb TEXT,
  length INTEGER, extra INTEGER, result INTEGER, scsi_status INTEGER,
  command_status INTEGER, data BLOB);
CREATE TABLE IF NOT EXISTS faults(
  id INTEGER PRIMARY KEY, kind TEXT, opcode INTEGER, remaining INTEGER,
  library_status INTEGER, scsi_status INTEGER, command_status INTEGER,
  sense_key INTEGER, asc INTEGER, ascq INTEGER, controller_serial TEXT, unit INTEGER,
  detail INTEGER, drive INTEGER, action INTEGER, reply TEXT, reply_length INTEGER,
  reply_offset INTEGER, reply_bytes BLOB);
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
CREATE INDEX IF NOT EXISTS drives_by_controller ON physical_drives(controller_id, number);
CREATE INDEX IF NOT EXISTS members_by_array ON array_drives(array_id);
CREATE INDEX IF NOT EXISTS members_by_drive ON array_drives(drive_id);
CREATE INDEX IF NOT EXISTS volumes_by_controller ON logical_drives(controller_id, number);
CREATE INDEX IF NOT EXISTS paths_by_drive ON drive_paths(drive_id, path);
CREATE INDEX IF NOT EXISTS enclosures_by_controller ON enclosures(controller_id);
CREATE INDEX IF NOT EXISTS locations_by_enclosure ON enclosure_locations(enclosure_id);
CREATE INDEX IF NOT EXISTS tapes_by_controller ON tape_drives(controller_id, number);
CREATE INDEX IF NOT EXISTS extents_by_volume ON disk_extents(logical_drive_id, number);
)SQL";

// The mark every state file of the simulated controllers carries in its header, so that a
// database of another program is never taken for one.
constexpr int kStateMark = 0x502AB5D1;
// Tables every state has held since the first build: a database without the mark that holds
// them was made before states were marked.
const char* const kTablesOfEveryState[] = {"meta",           "controllers", "physical_drives",
                                           "logical_drives", "request_log", "faults"};

// The state holds access keys and logged key bytes, so a new state file is its owner's alone,
// whatever the umask; SQLite gives its journal files the same mode. An existing file keeps its own.
void createOwnerOnly(const std::string& path) {
    // Neither of these paths names a file that could be created beforehand.
    if (path.empty() || path == kMemoryDatabase) return;
    // O_EXCL makes the call fail on an existing file, which thereby keeps its mode. Other failures
    // are passed over here too, since opening the database next reports them.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
    if (fd < 0) return;
    // The umask can take bits away from the mode given to open, so the mode is set once more on
    // the open file.
    fchmod(fd, kOwnerOnly);
    // The file is left empty, which SQLite takes for a new database.
    close(fd);
}

// The first column of the first row of a query. The connection's statement cache is not used:
// a constructor that fails must leave nothing open on the connection it closes.
int64_t firstNumber(sqlite3* db, const char* sql, const char* parameter = nullptr) {
    // Yields 0 when the query has no row. The parameter is bound without a copy, which holds
    // because the statement is finalized before the function returns.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db));
    if (parameter) sqlite3_bind_text(statement, 1, parameter, -1, SQLITE_STATIC);
    const int step = sqlite3_step(statement);
    const int64_t value = step == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    // The value is read before this and the error thrown after it, so the statement is released on
    // either way out.
    sqlite3_finalize(statement);
    if (step != SQLITE_ROW && step != SQLITE_DONE) throw DatabaseError(sqlite3_errmsg(db));
    return value;
}

// The caller owns the result and must finalize it before the connection is closed.
sqlite3_stmt* prepared(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw DatabaseError(std::string("cannot prepare: ") + sqlite3_errmsg(db));
    return statement;
}

// Stops at the first missing table. An extra table does no harm, since each name is looked up
// alone.
bool heldEveryStateTable(sqlite3* db) {
    for (const char* table : kTablesOfEveryState)
        if (firstNumber(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", table) != 1)
            return false;
    return true;
}

// Only a new database or a state is used: anything else belongs to another program and is left
// exactly as it was, so this runs before any setting that would write to the file.
void refuseAnotherProgramsDatabase(sqlite3* db) {
    // SQLite reports 0 for a file whose application id was never set. Such a file passes if it is
    // empty or holds the tables of a state; any other nonzero mark is refused without a look at
    // the tables.
    const int64_t mark = firstNumber(db, "PRAGMA application_id");
    if (mark == kStateMark) return;
    if (mark == 0 && (firstNumber(db, "SELECT count(*) FROM sqlite_master") == 0 || heldEveryStateTable(db))) return;
    throw DatabaseError("not a state of the simulated controllers; it is left as it was");
}

// Tells connections apart in their state versions, also one opened where a closed one was.
std::atomic<uint64_t> sConnectionsOpened{0};

}  // namespace

// The steps depend on their order: the file is created with its mode before SQLite opens it, and
// checked before the journal mode is changed. The serial number starts at 1 and is not given out
// twice within a process.
Database::Database(const std::string& path) : m_path(path), m_serial(++sConnectionsOpened) {
    createOwnerOnly(path);
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
    // Database at the same time.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and the message has to
        // be copied from it before it is closed. Without memory for one the pointer is null, which
        // sqlite3_close accepts.
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError("cannot open " + path + ": " + message);
    }
    // No destructor runs for a constructor that throws, so the connection is closed here.
    try {
        // Set before the first query, because even the check below can meet a lock held by another
        // process.
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        refuseAnotherProgramsDatabase(m_db);
        // Changing the journal mode can write to the file, so it must come after the check.
        exec("PRAGMA journal_mode=WAL");
        // A commit survives the process that made it; only a power loss could take the last ones.
        exec("PRAGMA synchronous=NORMAL");
        // These four stay prepared as long as the connection lives and never enter the idle pool.
        m_begin = prepared(m_db, "BEGIN");
        m_beginImmediate = prepared(m_db, "BEGIN IMMEDIATE");
        m_commit = prepared(m_db, "COMMIT");
        m_rollback = prepared(m_db, "ROLLBACK");
    } catch (const DatabaseError& e) {
        // Finalizing a null pointer does nothing, so the statements not yet prepared need no
        // check, as long as the four members start out null. This comes before the close, which
        // SQLite refuses while statements are left.
        for (sqlite3_stmt* statement : {m_begin, m_beginImmediate, m_commit, m_rollback}) sqlite3_finalize(statement);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(path + ": " + e.what());
    }
}

// sqlite3_close fails and leaves the connection open if a prepared statement remains, so the idle
// ones and the four kept ones go first. A statement still lent to a Statement is in neither group.
Database::~Database() {
    for (auto& idle : m_idleStatements)
        for (sqlite3_stmt* statement : idle.second.statements) sqlite3_finalize(statement);
    for (sqlite3_stmt* statement : {m_begin, m_beginImmediate, m_commit, m_rollback}) sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

// Runs a text of one or more SQL statements, as createSchema needs, and drops any rows they give.
void Database::exec(const std::string& sql) {
    // A table made or dropped changes the schema version inside the transaction.
    m_versionsRead = false;
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The text belongs to SQLite, so it is copied before it is freed and the exception thrown.
        std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw DatabaseError(message);
    }
}

void Database::createSchema() {
    exec(kSchema);
    exec("PRAGMA application_id = " + std::to_string(kStateMark));
}

bool Database::hasSchema() {
    Statement query(*this, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='meta'");
    return query.step() && query.integer(0) == 1;
}

StateVersion Database::stateVersion() {
    // The data version counts what other connections committed, the total changes what this one
    // wrote; tables dropped or made change the schema version alone. Neither version moves while a
    // transaction holds its snapshot, so a transaction reads them once.
    if (!m_versionsRead) {
        Statement data(*this, "PRAGMA data_version");
        data.step();
        Statement schema(*this, "PRAGMA schema_version");
        schema.step();
        m_dataVersion = data.integer(0);
        m_schemaVersion = schema.integer(0);
        // Outside a transaction another connection may commit at any moment, so there the flag
        // stays false and the next call asks again.
        m_versionsRead = m_inTransaction;
    }
    // Changes counted as unwatched are subtracted, so they do not make the state look changed.
    return {m_serial, m_dataVersion, m_schemaVersion, sqlite3_total_changes64(m_db) - m_unwatchedChanges, m_discarded};
}

// The reset comes before the check, so the statement can be run again even after a failure.
void Database::runKept(sqlite3_stmt* statement) {
    const int step = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (step != SQLITE_DONE) throw DatabaseError(sqlite3_errmsg(m_db));
}

// A write transaction takes the write lock here, waiting up to the busy timeout, and so cannot
// fail for want of it halfway through. If BEGIN fails, no member has changed and the rider hears
// nothing.
void Database::begin(bool write) {
    runKept(write ? m_beginImmediate : m_begin);
    m_inTransaction = true;
    m_versionsRead = false;
    m_writeTransaction = write;
    // commit compares against this total to tell the rider whether the transaction changed any
    // rows.
    m_changesAtBegin = sqlite3_total_changes64(m_db);
    if (m_rider) m_rider->began();
}

// If the rider or COMMIT throws, the members still say that a transaction is open, and the
// Transaction's destructor then rolls it back.
void Database::commit() {
    // Only a transaction that holds the write lock may write for its rider: a read one could not
    // take it without the risk of finding its snapshot outdated.
    if (m_rider && m_writeTransaction) m_rider->beforeCommit(sqlite3_total_changes64(m_db) != m_changesAtBegin);
    runKept(m_commit);
    m_inTransaction = false;
    m_versionsRead = false;
    // The rider hears of success only once COMMIT has held, because it may then forget the rows it
    // wrote.
    if (m_rider) m_rider->ended(true);
}

// A failed ROLLBACK is passed over: this runs from a destructor, and after some errors SQLite has
// already rolled back by itself.
void Database::rollback() {
    sqlite3_step(m_rollback);
    sqlite3_reset(m_rollback);
    m_inTransaction = false;
    m_versionsRead = false;
    // What was read inside the transaction may be gone.
    ++m_discarded;
    if (m_rider) m_rider->ended(false);
}

// Finds the pool of a query by the address of its text first, which spares a lookup by content for
// string literals.
Database::IdleStatements& Database::idleStatementsOf(const char* sql) {
    auto known = m_idleByAddress.find(sql);
    // Another text may later lie at the same address, as in a reused buffer, so the content is
    // compared as well.
    if (known != m_idleByAddress.end() && known->second->sql == sql) return *known->second;
    // Both the address map and live Statements keep pointers to this entry, so entries must not be
    // erased or moved while the connection is in use.
    IdleStatements& idle = m_idleStatements[sql];
    if (idle.sql.empty()) idle.sql = sql;
    // This drops just the shortcuts. The pools stay, and a text used again is found by its
    // content.
    if (m_idleByAddress.size() >= kMostRememberedAddresses) m_idleByAddress.clear();
    m_idleByAddress[sql] = &idle;
    return idle;
}

// The statement leaves the pool while it is lent, so two Statements with the same text alive at
// once, as in nested loops, do not disturb each other's rows.
sqlite3_stmt* Database::takeStatement(const char* sql, IdleStatements*& home) {
    IdleStatements& idle = idleStatementsOf(sql);
    home = &idle;
    if (!idle.statements.empty()) {
        sqlite3_stmt* statement = idle.statements.back();
        idle.statements.pop_back();
        return statement;
    }
    return prepared(m_db, sql);
}

void Database::returnStatement(IdleStatements& home, sqlite3_stmt* statement) {
    // The reset also ends the read that an unfinished query would otherwise hold open.
    sqlite3_reset(statement);
    // SQLite keeps bindings across a reset; without this, a parameter left unbound next time would
    // carry the old value instead of NULL.
    sqlite3_clear_bindings(statement);
    // With four already idle, a fifth statement of the same query is finalized instead.
    if (home.statements.size() < kMostIdlePerQuery) {
        home.statements.push_back(statement);
    } else {
        sqlite3_finalize(statement);
    }
}

// takeStatement fills m_home while m_statement is being initialized, so m_home must be declared
// before m_statement if it has an initializer of its own.
Statement::Statement(Database& db, const char* sql) : m_database(db), m_statement(db.takeStatement(sql, m_home)) {}

Statement::~Statement() { m_database.returnStatement(*m_home, m_statement); }

// Parameters count from 1, whereas the result columns read below count from 0.
Statement& Statement::bind(int index, int64_t value) {
    sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

// SQLite makes its own copy, so a temporary may be passed. The length is given, so zero bytes
// inside the text are kept.
Statement& Statement::bind(int index, const std::string& text) {
    sqlite3_bind_text(m_statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

// An empty vector may have a null data pointer, which SQLite binds as NULL rather than as a blob
// of length zero; blob() reads both back as empty.
Statement& Statement::bindBlob(int index, const std::vector<uint8_t>& bytes) {
    sqlite3_bind_blob(m_statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(m_statement, index);
    return *this;
}

// True means a row is ready to be read, false that the query is finished. Anything else throws,
// including a lock that outlasted the busy timeout.
bool Statement::step() {
    int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DatabaseError(std::string("step failed: ") + sqlite3_errmsg(m_database.handle()));
}

// Steps to the end and drops any rows, so it suits statements run for their effect.
void Statement::run() {
    while (step()) {
    }
}

// A NULL reads as 0; where the difference matters, isNull tells the two apart.
int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

// NULL becomes an empty string. The length is not asked for, so the text ends at its first zero
// byte.
std::string Statement::text(int column) const {
    const unsigned char* value = sqlite3_column_text(m_statement, column);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

std::vector<uint8_t> Statement::blob(int column) const {
    // The bytes are fetched before their size, because fetching may convert the value and change
    // its length. For a blob of length zero the pointer is null, which gives an empty vector.
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(m_statement, column));
    int size = sqlite3_column_bytes(m_statement, column);
    return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
}

// To be asked before the column is read as another type, since SQLite leaves the type undefined
// after a conversion.
bool Statement::isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

// If begin throws, the object was never built, so its destructor does not roll back a transaction
// that was not opened.
Transaction::Transaction(Database& db, Kind kind) : m_database(db) { m_database.begin(kind == Kind::Write); }

// This covers an early return, an exception and a failed commit alike.
Transaction::~Transaction() {
    if (m_open) m_database.rollback();
}

void Transaction::commit() {
    m_database.commit();
    // Reached only when the commit went through; until then the destructor remains responsible for
    // the rollback.
    m_open = false;
}

// An existing but empty file gives false, the same as a path that stat cannot reach.
bool fileHoldsBytes(const std::string& path) {
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 && status.st_size > 0;
}

}  // namespace Sim
