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

// What the state a connection reads was at one moment: two equal values, taken in transactions of
// the same connection, mean that nothing was written in between, by it or by another connection,
// other than what it wrote unwatched.
struct StateVersion {
    uint64_t connection = 0;
    int64_t committedElsewhere = 0, schema = 0, changedHere = 0;
    uint64_t discarded = 0;

    bool operator==(const StateVersion& o) const {
        return connection == o.connection && committedElsewhere == o.committedElsewhere && schema == o.schema &&
               changedHere == o.changedHere && discarded == o.discarded;
    }
    bool operator!=(const StateVersion& o) const { return !(*this == o); }
};

class Transaction;

// What rides on a connection's transactions besides the state (the request log's rows kept back,
// see RequestLogBatch): told when one begins, given the chance to write before a write one commits
// (knowing whether it changed the state), and told how it ended.
class TransactionRider {
public:
    virtual void began() = 0;
    virtual void beforeCommit(bool stateWritten) = 0;
    virtual void ended(bool committed) = 0;

protected:
    ~TransactionRider() = default;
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

    // Taken inside a transaction, after which it holds until the transaction ends or the
    // connection writes.
    StateVersion stateVersion();
    // Runs a write that nothing kept from the state reads (the request log): the state version
    // stays as it was.
    template <class Write>
    void writeUnwatched(Write write) {
        const int64_t before = sqlite3_total_changes64(m_db);
        write();
        m_unwatchedChanges += sqlite3_total_changes64(m_db) - before;
    }

    // The idle prepared statements of one query text.
    struct IdleStatements {
        std::string sql;
        std::vector<sqlite3_stmt*> statements;
    };
    // Prepared statements are kept for reuse: every request runs the same few
    // dozen queries, and preparing them again would cost more than running them.
    sqlite3_stmt* takeStatement(const char* sql, IdleStatements*& home);
    void returnStatement(IdleStatements& home, sqlite3_stmt* statement);

    // The rider of the connection's transactions from now on (null: none), kept alive by its owner
    // while it rides.
    void carry(TransactionRider* rider) { m_rider = rider; }
    bool inTransaction() const { return m_inTransaction; }

private:
    friend class Transaction;
    void begin(bool write);
    void commit();
    void rollback();
    // Steps one of the connection's own statements to its end.
    void runKept(sqlite3_stmt* statement);
    IdleStatements& idleStatementsOf(const char* sql);

    sqlite3* m_db = nullptr;
    std::string m_path;
    uint64_t m_serial = 0;
    int64_t m_unwatchedChanges = 0;
    uint64_t m_discarded = 0;
    // What the open transaction reads as the data and schema versions, once asked.
    bool m_inTransaction = false, m_versionsRead = false;
    // The open transaction's kind and the changes made when it began.
    bool m_writeTransaction = false;
    int64_t m_changesAtBegin = 0;
    TransactionRider* m_rider = nullptr;
    int64_t m_dataVersion = 0, m_schemaVersion = 0;
    // BEGIN, BEGIN IMMEDIATE, COMMIT and ROLLBACK, prepared once: every request runs in a transaction.
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_beginImmediate = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_rollback = nullptr;
    std::unordered_map<std::string, IdleStatements> m_idleStatements;
    // The query text last seen at each address, which finds a literal's statements without hashing its text.
    std::unordered_map<const char*, IdleStatements*> m_idleByAddress;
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
    Database::IdleStatements* m_home = nullptr;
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

// Whether the file at `path` has anything in it: a state file that is missing or empty holds no
// state, and knowing so opens (and makes) nothing.
bool fileHoldsBytes(const std::string& path);

}  // namespace Sim
