// SQLite store behind the simulated library: one connection, statements and
// the two kinds of transaction every access runs in.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Sim {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql);
    sqlite3* handle() const { return m_db; }
    const std::string& path() const { return m_path; }
    int64_t lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }
    int changes() const { return sqlite3_changes(m_db); }

    // Creates the tables when they are missing; run inside a write transaction.
    void createSchema();
    bool hasSchema();

    // Prepared statements are kept for reuse: every request runs the same few
    // dozen queries, and preparing them again would cost more than running them.
    sqlite3_stmt* takeStatement(const char* sql);
    void returnStatement(const char* sql, sqlite3_stmt* statement);

private:
    sqlite3* m_db = nullptr;
    std::string m_path;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> m_idleStatements;
};

// One prepared statement; bind by position (from 1), step, read columns.
class Statement {
public:
    Statement(Database& db, const char* sql);
    Statement(Database& db, const std::string& sql) : Statement(db, sql.c_str()) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, int64_t value);
    Statement& bind(int index, const std::string& text);
    Statement& bindBlob(int index, const std::vector<uint8_t>& bytes);
    Statement& bindNull(int index);
    bool step();  // true while a row is available
    void run();   // steps to the end

    int64_t integer(int column) const;
    std::string text(int column) const;
    std::vector<uint8_t> blob(int column) const;
    bool isNull(int column) const;

private:
    Database& m_database;
    std::string m_sql;
    sqlite3_stmt* m_statement = nullptr;
};

// Reads see one consistent state; writes take the write lock up front so two
// processes never interleave a change. Without commit() the work is rolled back.
class Transaction {
public:
    enum class Kind { Read, Write };
    Transaction(Database& db, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_database;
    bool m_open = true;
};

}  // namespace Sim
