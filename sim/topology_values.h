// Reading the values of a topology description: numbers (decimal or 0x text), texts, lists,
// world-wide names, drive locations and named feature flags.
#pragma once

#include "sim/sim_database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Sim {

struct TopologyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a value is, for messages: "null", "a number", "an array"...
std::string describe(const nlohmann::json& value);

// Members of an object, or the fallback when absent or null. A value that is not an object, a list
// or a member that is not a list, or a child that is not an object, is a topology error.
int64_t number(const nlohmann::json& object, const char* key, int64_t fallback);
// The most a controller field of one, two or four bytes holds.
constexpr int64_t kMostInByte = 0xFF, kMostInWord = 0xFFFF, kMostInDoubleWord = 0xFFFFFFFF;

// A size or count the controller reports in a field of limited width: a number from 0 to
// `highest`, else a topology error naming the key, so that nothing the field cannot hold is
// cut short or multiplied past its width.
int64_t bounded(const nlohmann::json& object, const char* key, int64_t fallback, int64_t highest);
std::string text(const nlohmann::json& object, const char* key, const std::string& fallback = "");
bool flag(const nlohmann::json& object, const char* key, bool fallback);
const nlohmann::json& list(const nlohmann::json& object, const char* key);
const nlohmann::json& child(const nlohmann::json& object, const char* key);

// Eight bytes from 16 hexadecimal digits.
std::vector<uint8_t> wwn(const std::string& hex);
// An invented world-wide name: NAA 5, the simulation's own company identifier, a kind digit
// and a number, so no two generated names collide.
std::vector<uint8_t> inventedWwn(uint8_t kind, uint64_t number);

struct DriveLocation {
    std::string port;
    int64_t box;
    int64_t bay;
};
DriveLocation parseLocation(const std::string& where);

// Binds, from `first` on, where a host device sits: its "pci" address (domain, bus, device,
// function) and its location form with the "location" (cabinet, cell, I/O cabinet, bay, chassis).
void bindHostPlace(Statement& insert, int first, const nlohmann::json& device);

// The identify-controller bits a list of feature names sets.
struct ControllerFeatures {
    uint8_t controllerFlags = 0;  // byte 41
    uint8_t moreFlags = 0;        // byte 145, beside the SAS bit
    uint32_t yetMoreFlags = 0;    // byte 184
    uint16_t supported = 0;       // bytes 118 and 119
};
ControllerFeatures controllerFeatures(const nlohmann::json& names);

}  // namespace Sim
