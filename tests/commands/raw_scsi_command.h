// A SCSI command of given CDB bytes, for asking simulated devices what no command class sends,
// and a look into the simulated library's state.
#pragma once

#include "commands/scsicommand.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

class RawScsiCommand : public ScsiCommand {
public:
    // Reads `length` bytes, or sends `dataOut` when it is not empty.
    RawScsiCommand(std::vector<uint8_t> cdb, uint32_t length, std::vector<uint8_t> dataOut = {})
        : m_cdb(std::move(cdb)),
          m_data(dataOut.empty() ? std::vector<uint8_t>(length, 0) : std::move(dataOut)),
          m_write(!m_data.empty() && length == 0) {}

    const std::vector<uint8_t>& data() const { return m_data; }

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override {
        request.transferType = m_write ? DATA_TO_DEVICE : m_data.empty() ? NO_DATA : DATA_FROM_DEVICE;
        request.cdb = m_cdb.data();
        request.cdbLength = static_cast<uint8_t>(m_cdb.size());
        request.buffer = m_data.empty() ? nullptr : m_data.data();
        request.bufferLength = static_cast<uint32_t>(m_data.size());
        return exchange(device, request);
    }

private:
    std::vector<uint8_t> m_cdb;
    std::vector<uint8_t> m_data;
    bool m_write;
};

// The first column of every row a query on the simulated state gives, as text (blobs in hexadecimal).
inline std::vector<std::string> simState(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(std::getenv("KDXSIM_DB"), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open the simulated state";
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        if (sqlite3_column_type(statement, 0) == SQLITE_BLOB) {
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 0));
            std::string hex;
            char digits[3];
            for (int i = 0; i < sqlite3_column_bytes(statement, 0); ++i) {
                std::snprintf(digits, sizeof(digits), "%02X", bytes[i]);
                hex += digits;
            }
            rows.push_back(hex);
        } else {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            rows.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}
