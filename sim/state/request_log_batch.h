// The request log's rows kept back in memory: a request that only reads costs no write of the
// state file, and its row is written with the next transaction that writes the state (in that
// transaction, before the write's own row), when a batch is full, or when the connection flushes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/infomgr_abi.h"

namespace Sim {

class Database;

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

class RequestLogBatch {
public:
    // A row of a request answered on the state of this schema version: rows kept from a state
    // that has since been replaced (a topology loaded anew) are dropped with it.
    void add(int64_t schema, RequestLogRow row);
    bool empty() const { return m_rows.empty(); }
    // Called before a write transaction commits: writes the rows kept when the transaction wrote
    // the state, when the batch is full or when every row is to be written at once; returns how
    // many it wrote, to be forgotten once the commit holds.
    size_t writeIfDue(Database& db, bool stateWritten);
    void forgetWritten(size_t rows);
    // The rows of a transaction rolled back are not logged, as a rolled-back insert would not be.
    size_t size() const { return m_rows.size(); }
    void dropFrom(size_t row);
    // From now on every row is written in the transaction of its request (for calls that come
    // after the last flush of an ending process).
    void writeEachRow() { m_eachRow = true; }

private:
    std::vector<RequestLogRow> m_rows;
    int64_t m_schema = 0;
    bool m_eachRow = false;
};

}  // namespace Sim
