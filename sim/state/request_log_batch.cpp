#include "sim/state/request_log_batch.h"

#include "sim/state/sim_database.h"

namespace Sim {

namespace {

// Rows kept before a transaction that only reads writes them anyway: enough to spare nearly every
// request a write of the state file, few enough that the memory they hold stays small.
constexpr size_t kBatchRows = 2048;

void insertRow(Database& db, const RequestLogRow& row) {
    Statement insert(db,
                     "INSERT INTO request_log(pid, call, handle, code, direction, opcode, detail, unit, cdb, length,"
                     " extra, result, scsi_status, command_status, data) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const LoggedCall& e = row.request;
    insert.bind(1, row.pid)
        .bind(2, std::string(e.call))
        .bind(3, static_cast<int64_t>(reinterpret_cast<uintptr_t>(e.handle)))
        .bind(4, e.code)
        .bind(5, e.direction);
    e.opcode < 0 ? insert.bindNull(6) : insert.bind(6, e.opcode);
    insert.bind(7, e.detail)
        .bind(8, e.unit)
        .bind(9, e.cdb)
        .bind(10, e.length)
        .bind(11, e.extra)
        .bind(12, row.result)
        .bind(13, row.scsiStatus)
        .bind(14, row.commandStatus);
    e.sent.empty() ? insert.bindNull(15) : insert.bindBlob(15, e.sent);
    insert.run();
}

}  // namespace

void RequestLogBatch::add(int64_t schema, RequestLogRow row) {
    if (schema != m_schema) m_rows.clear();
    m_schema = schema;
    m_rows.push_back(std::move(row));
}

size_t RequestLogBatch::writeIfDue(Database& db, bool stateWritten) {
    if (m_rows.empty() || !(stateWritten || m_eachRow || m_rows.size() >= kBatchRows || db.flushing())) return 0;
    if (db.stateVersion().schema != m_schema) {
        m_rows.clear();
        return 0;
    }
    db.writeUnwatched([&] {
        for (const RequestLogRow& row : m_rows) insertRow(db, row);
    });
    return m_rows.size();
}

void RequestLogBatch::forgetWritten(size_t rows) { m_rows.erase(m_rows.begin(), m_rows.begin() + rows); }

void RequestLogBatch::dropFrom(size_t row) {
    if (row < m_rows.size()) m_rows.erase(m_rows.begin() + row, m_rows.end());
}

}  // namespace Sim
