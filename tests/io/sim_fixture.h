// Runs the product's I/O code against the simulated library: each test gets
// its own state database, seeded from a topology, and reads the library's
// request log back from it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// One row of the request_log table, its fields in the order of the columns that requestLog()
// selects.
struct LoggedRequest {
    std::string call;
    uintptr_t handle;
    uint32_t code, direction;
    int64_t opcode;  // -1 when the call has none
    uint32_t detail, unit;
    std::string cdb;  // hexadecimal, upper case
    uint32_t length, extra, result;
};

// Call one of the useTopology functions first: it sets the database path that requestLog() and
// execute() open. The simulated library gets its paths through the environment.
class SimFixture : public ::testing::Test {
protected:
    void TearDown() override {
        // Directories that were not made in this test have empty names and are skipped.
        for (const std::string& directory : {m_directory, m_topologyDirectory})
            if (!directory.empty()) std::system(("rm -rf '" + directory + "'").c_str());
    }

    // A topology from the simulator's own set, or one written by the test.
    void useTopologyFile(const std::string& path) {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/kdx-io-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_database = m_directory + "/state.db";
        // The final 1 overwrites the value an earlier test has set.
        setenv("KDXSIM_DB", m_database.c_str(), 1);
        setenv("KDXSIM_TOPOLOGY", path.c_str(), 1);
    }
    void useTopologyText(const std::string& json) {
        char pattern[] = "/tmp/kdx-io-topology-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        std::string path = std::string(pattern) + "/topology.json";
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is handed on.
        std::ofstream(path) << json;
        useTopologyFile(path);
        m_topologyDirectory = pattern;
    }
    static std::string shippedTopology(const char* name) { return std::string(KDX_SIM_TOPOLOGIES) + "/" + name; }

    // The condition is placed in the WHERE clause as it stands, and the default "1" matches every
    // row. Rows come back in the order of seq, on which tests that index into the log rely.
    std::vector<LoggedRequest> requestLog(const std::string& condition = "1") {
        std::vector<LoggedRequest> rows;
        sqlite3* db = nullptr;
        // Read-only mode does not create a missing database, so asking for the log before the
        // library has made one is reported as a failure.
        if (sqlite3_open_v2(m_database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << m_database;
            // SQLite usually hands out a connection even when opening fails, and it has to be
            // closed all the same.
            sqlite3_close(db);
            return rows;
        }
        std::string sql =
            "SELECT call, handle, code, direction, opcode, detail, unit, cdb, length, extra, result"
            " FROM request_log WHERE " +
            condition + " ORDER BY seq";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                LoggedRequest row;
                const unsigned char* call = sqlite3_column_text(statement, 0);
                // A NULL column gives a null pointer, which a std::string must not be built from.
                row.call = call ? reinterpret_cast<const char*>(call) : "";
                row.handle = static_cast<uintptr_t>(sqlite3_column_int64(statement, 1));
                row.code = static_cast<uint32_t>(sqlite3_column_int64(statement, 2));
                row.direction = static_cast<uint32_t>(sqlite3_column_int64(statement, 3));
                // SQLite reads NULL as integer 0, which would look like opcode 0, so the type is
                // checked first.
                row.opcode = sqlite3_column_type(statement, 4) == SQLITE_NULL ? -1 : sqlite3_column_int64(statement, 4);
                row.detail = static_cast<uint32_t>(sqlite3_column_int64(statement, 5));
                row.unit = static_cast<uint32_t>(sqlite3_column_int64(statement, 6));
                const unsigned char* cdb = sqlite3_column_text(statement, 7);
                row.cdb = cdb ? reinterpret_cast<const char*>(cdb) : "";
                row.length = static_cast<uint32_t>(sqlite3_column_int64(statement, 8));
                row.extra = static_cast<uint32_t>(sqlite3_column_int64(statement, 9));
                row.result = static_cast<uint32_t>(sqlite3_column_int64(statement, 10));
                rows.push_back(row);
            }
        } else {
            ADD_FAILURE() << sqlite3_errmsg(db);
        }
        // The statement goes before the connection, as sqlite3_close refuses while one is open.
        // After a failed prepare the pointer is null and finalizing it does nothing.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    // Takes several statements separated by semicolons in one call, such as clearing two tables at
    // once.
    void execute(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_database.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

private:
    std::string m_directory;
    std::string m_topologyDirectory;
    std::string m_database;
};
