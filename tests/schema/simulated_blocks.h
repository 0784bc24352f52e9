// Blocks of simulated logical drives: written and read through a controller
// the way a host would, and read back from the simulated state, which keeps
// a deleted drive's data out of the controller's reach.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "commands/ports/bmicdevice.h"

typedef std::vector<unsigned char> Block;

// A block of a recognisable pattern, beginning with `start` when given.
inline Block patternBlock(const char* start = "", unsigned char seed = 5) {
    Block bytes(512);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + seed);
    std::memcpy(bytes.data(), start, std::strlen(start));
    return bytes;
}

inline void writeBlock(BMICDevice& controller, unsigned short drive, unsigned int block, const Block& bytes) {
    Common::copy_ptr<_READ_WRITE_BUFFER> buffer;
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    SetLogicalDriveCommand<WriteLogicalDriveTrait> command(drive, buffer, block, 1);
    ASSERT_TRUE(command(controller)) << "drive " << drive << " block " << block;
}

inline Block readBlock(BMICDevice& controller, unsigned short drive, unsigned int block) {
    SenseLogicalDriveCommand<ReadLogicalDriveTrait> command(drive, block, 1);
    EXPECT_TRUE(command(controller)) << "drive " << drive << " block " << block;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(command.result().get());
    return Block(bytes, bytes + 512);
}

// Runs one query with one integer result column on the state KDXSIM_DB names.
inline std::vector<long long> stateIntegers(const std::string& sql) {
    std::vector<long long> values;
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(std::getenv("KDXSIM_DB"), &db, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW) values.push_back(sqlite3_column_int64(statement, 0));
    else
        ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

// The state's row of a configured logical drive.
inline long long logicalDriveRow(unsigned short drive) {
    std::vector<long long> rows =
        stateIntegers("SELECT id FROM logical_drives WHERE number = " + std::to_string(drive));
    EXPECT_EQ(1u, rows.size()) << "drive " << drive;
    return rows.empty() ? -1 : rows[0];
}

// The bytes the state keeps for a block of the drive with state row `row`;
// zeros for a block never written.
inline Block storedBlock(long long row, unsigned int block) {
    Block bytes(512, 0);
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(std::getenv("KDXSIM_DB"), &db, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT data FROM logical_drive_blocks WHERE logical_drive_id = " + std::to_string(row) +
                            " AND block = " + std::to_string(block);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* data = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
        const int size = sqlite3_column_bytes(statement, 0);
        if (data != nullptr && size == 512) bytes.assign(data, data + size);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return bytes;
}
