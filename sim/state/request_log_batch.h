// The request log's rows kept back in memory: a request that only reads costs no write of the
// state file, and its row is written with the next transaction that writes the state (in that
// transaction, before the write's own row), when a batch is full, or when the batch is flushed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/infomgr_abi.h"
#include "sim/state/sim_database.h"

namespace Sim {

// What a request asked, as its row of the log shows it.
struct LoggedCall {
    const char* call = "";
    IMHANDLE handle = nullptr;
    uint32_t code = 0, direction = 0;
    int64_t opcode = -1, detail = 0, unit = 0, extra = 0;  // an opcode below zero is none
    std::string cdb;
    uint32_t length = 0;
    std::vector<uint8_t> sent;  // what a write carried to the device
};

struct RequestLogRow {
    int64_t pid = 0;
    LoggedCall request;
    int64_t result = 0, scsiStatus = 0, commandStatus = 0;
};

// The rows of one connection's requests, riding on its transactions from construction on.
class RequestLogBatch : private TransactionRider {
public:
    explicit RequestLogBatch(Database& db);
    // Writes the rows kept back; a connection closing on a state it can no longer write loses the
    // rows of its last reads.
    ~RequestLogBatch();
    RequestLogBatch(const RequestLogBatch&) = delete;
    RequestLogBatch& operator=(const RequestLogBatch&) = delete;

    // A row of a request answered on the state of this schema version: rows kept from a state
    // that has since been replaced (a topology loaded anew) are dropped with it.
    void add(int64_t schema, RequestLogRow row);
    // Writes every row kept back, in one transaction; outside a transaction only.
    void flush();
    // From now on every row is written in the transaction of its request (for calls that come
    // after the last flush of an ending process).
    void writeEachRow() { m_eachRow = true; }

private:
    void began() override;
    // Writes the rows kept when the transaction wrote the state, when the batch is full or when
    // every row is to be written at once; they are forgotten once the commit holds.
    void beforeCommit(bool stateWritten) override;
    // The rows of a transaction rolled back are not logged, as a rolled-back insert would not be.
    void ended(bool committed) override;

    Database& m_db;
    std::vector<RequestLogRow> m_rows;
    int64_t m_schema = 0;
    bool m_eachRow = false, m_flushing = false;
    // The rows kept when the open transaction began, and those it wrote.
    size_t m_rowsAtBegin = 0, m_written = 0;
};

}  // namespace Sim
