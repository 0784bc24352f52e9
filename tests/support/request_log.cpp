/*
 * Copies rows of the request_log table into LoggedRequest values over a read-only SQLite
 * connection that lasts for one call. A failed open or a condition that does not compile becomes a
 * test failure and an empty result. The select list and the column numbers in the loop must change
 * together.
 */
#include "tests/support/request_log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

std::vector<LoggedRequest> readRequestLog(const std::string& database, const std::string& condition) {
    std::vector<LoggedRequest> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << database;
        // SQLite can hand back a handle even when the open fails, and it still has to be closed.
        sqlite3_close(db);
        return rows;
    }
    std::string sql =
        "SELECT call, handle, code, direction, opcode, detail, unit, cdb, length, extra, result, data"
        " FROM request_log WHERE " +
        condition + " ORDER BY seq";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            LoggedRequest row;
            const unsigned char* call = sqlite3_column_text(statement, 0);
            row.call = call ? reinterpret_cast<const char*>(call) : "";
            row.handle = static_cast<uintptr_t>(sqlite3_column_int64(statement, 1));
            row.code = static_cast<uint32_t>(sqlite3_column_int64(statement, 2));
            row.direction = static_cast<uint32_t>(sqlite3_column_int64(statement, 3));
            // NULL would read as 0 here, the same as a real opcode 0, so it becomes -1.
            row.opcode = sqlite3_column_type(statement, 4) == SQLITE_NULL ? -1 : sqlite3_column_int64(statement, 4);
            row.detail = static_cast<uint32_t>(sqlite3_column_int64(statement, 5));
            row.unit = static_cast<uint32_t>(sqlite3_column_int64(statement, 6));
            const unsigned char* cdb = sqlite3_column_text(statement, 7);
            row.cdb = cdb ? reinterpret_cast<const char*>(cdb) : "";
            row.length = static_cast<uint32_t>(sqlite3_column_int64(statement, 8));
            row.extra = static_cast<uint32_t>(sqlite3_column_int64(statement, 9));
            row.result = static_cast<uint32_t>(sqlite3_column_int64(statement, 10));
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 11));
            // A NULL or empty blob gives a null pointer and leaves the vector empty. The bytes are
            // copied because the pointer does not outlive the next step.
            if (data) row.data.assign(data, data + sqlite3_column_bytes(statement, 11));
            rows.push_back(row);
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    // The statement goes first, as sqlite3_close refuses a connection that still has one.
    // Finalizing the null of a failed prepare does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}
