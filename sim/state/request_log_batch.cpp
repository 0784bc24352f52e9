#include "sim/state/request_log_batch.h"

#include <utility>

namespace Sim {

namespace {

// Rows kept before a transaction that only reads writes them anyway: enough to spare nearly every
// request a write of the state file, few enough that the memory they hold stays small.
constexpr size_t kBatchRows = 2048;

// The columns a row fills, in the insert's order.
constexpr int kColumns = 15;
// Rows go in by one statement for this many, the last few one by one: most of a row's cost is
// its statement's own (the sequence number read and written back), not the row's.
constexpr size_t kRowsPerInsert = 32;

// The insert of `rows` rows, built once per count and never destroyed: the last rows are written
// while the process exits.
const char* insertOf(size_t rows) {
    static const auto text = [](size_t count) {
        std::string sql =
            "INSERT INTO request_log(pid, call, handle, code, direction, opcode, detail, unit, cdb, length,"
            " extra, result, scsi_status, command_status, data) VALUES";
        for (size_t i = 0; i < count; ++i) {
            sql += i == 0 ? "(?" : ",(?";
            for (int column = 1; column < kColumns; ++column) sql += ",?";
            sql += ")";
        }
        return sql;
    };
    static const std::string* const one = new std::string(text(1));
    static const std::string* const many = new std::string(text(kRowsPerInsert));
    return rows == 1 ? one->c_str() : many->c_str();
}

// Binds a row's values from parameter `first` on.
void bindRow(Statement& insert, int first, const RequestLogRow& row) {
    const LoggedCall& e = row.request;
    insert.bind(first, row.pid)
        .bind(first + 1, std::string(e.call))
        .bind(first + 2, static_cast<int64_t>(reinterpret_cast<uintptr_t>(e.handle)))
        .bind(first + 3, e.code)
        .bind(first + 4, e.direction);
    e.opcode < 0 ? insert.bindNull(first + 5) : insert.bind(first + 5, e.opcode);
    insert.bind(first + 6, e.detail)
        .bind(first + 7, e.unit)
        .bind(first + 8, e.cdb)
        .bind(first + 9, e.length)
        .bind(first + 10, e.extra)
        .bind(first + 11, row.result)
        .bind(first + 12, row.scsiStatus)
        .bind(first + 13, row.commandStatus);
    e.sent.empty() ? insert.bindNull(first + 14) : insert.bindBlob(first + 14, e.sent);
}

// The rows in their order, which the log's sequence numbers follow.
void insertRows(Database& db, const std::vector<RequestLogRow>& rows) {
    size_t next = 0;
    while (next < rows.size()) {
        const size_t count = rows.size() - next >= kRowsPerInsert ? kRowsPerInsert : 1;
        Statement insert(db, insertOf(count));
        for (size_t i = 0; i < count; ++i) bindRow(insert, 1 + kColumns * static_cast<int>(i), rows[next + i]);
        insert.run();
        next += count;
    }
}

}  // namespace

RequestLogBatch::RequestLogBatch(Database& db) : m_db(db) { m_db.carry(this); }

RequestLogBatch::~RequestLogBatch() {
    try {
        flush();
    } catch (const DatabaseError&) {
        // The state can no longer be written: the last reads go unlogged, as in a killed run.
    }
    m_db.carry(nullptr);
}

void RequestLogBatch::add(int64_t schema, RequestLogRow row) {
    if (schema != m_schema) m_rows.clear();
    m_schema = schema;
    m_rows.push_back(std::move(row));
}

void RequestLogBatch::flush() {
    if (m_db.inTransaction() || m_rows.empty()) return;
    m_flushing = true;
    try {
        Transaction transaction(m_db, Transaction::Kind::Write);
        transaction.commit();
    } catch (...) {
        m_flushing = false;
        throw;
    }
    m_flushing = false;
}

void RequestLogBatch::began() {
    m_rowsAtBegin = m_rows.size();
    m_written = 0;
}

void RequestLogBatch::beforeCommit(bool stateWritten) {
    if (m_rows.empty() || !(stateWritten || m_eachRow || m_rows.size() >= kBatchRows || m_flushing)) return;
    if (m_db.stateVersion().schema != m_schema) {
        m_rows.clear();
        return;
    }
    m_db.writeUnwatched([&] { insertRows(m_db, m_rows); });
    m_written = m_rows.size();
}

void RequestLogBatch::ended(bool committed) {
    if (committed)
        m_rows.erase(m_rows.begin(), m_rows.begin() + static_cast<std::ptrdiff_t>(m_written));
    else if (m_rowsAtBegin < m_rows.size())
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(m_rowsAtBegin), m_rows.end());
    m_written = 0;
}

}  // namespace Sim
