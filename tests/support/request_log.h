// Reads the simulated library's request log back from its state database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoggedRequest {
    std::string call;
    uintptr_t handle;
    uint32_t code, direction;
    int64_t opcode;  // -1 when the call has none
    uint32_t detail, unit;
    std::string cdb;  // hexadecimal, upper case
    uint32_t length, extra, result;
    std::vector<uint8_t> data;  // the bytes a write carried to the device
};

// The logged requests that meet an SQL condition, in the order they were sent; a database
// that cannot be read fails the running test.
std::vector<LoggedRequest> readRequestLog(const std::string& database, const std::string& condition = "1");
