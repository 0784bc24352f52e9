// Reading the values of a topology description, each with its place in the file
// ("controllers[0].cache.total_mb"): a whole number within what the field it fills holds, a flag,
// a text no longer than its field, one of a set of words, a list or an object. Anything else is
// refused naming that place, and so is a key that nothing reads.
#pragma once

#include "sim/state/sim_database.h"

#include "commands/structures/physical_drive_structures.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Sim {

struct TopologyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a value is, for messages: "null", "a number", "an array"...
std::string describe(const nlohmann::json& value);

// The most a controller field of one, two or four bytes holds.
constexpr int64_t kMostInByte = 0xFF, kMostInWord = 0xFFFF, kMostInDoubleWord = 0xFFFFFFFF;
// The length of a text the state keeps whole, in no field of fixed width.
constexpr size_t kAnyLength = SIZE_MAX;
// A port's name, as every record that names a port holds it ("1I", "2E").
constexpr size_t kPortNameLength = sizeof(_PHYSICAL_DRIVE_STATUS::sPhysicalPort);

// The keys read of each object of one topology, so that a key nothing reads (a misspelt one, or
// one that belongs to another kind of object) is refused instead of being taken for an absent one.
class ReadKeys {
public:
    void reached(const nlohmann::json& object) { m_read[&object]; }
    void read(const nlohmann::json& object, const std::string& key) { m_read[&object].insert(key); }
    // Refuses the first key of an object reached that was not read, naming its place.
    void refuseUnread(const nlohmann::json& topology) const { refuseUnread(topology, ""); }

private:
    void refuseUnread(const nlohmann::json& value, const std::string& place) const;

    std::map<const nlohmann::json*, std::set<std::string>> m_read;
};

struct DriveLocation {
    std::string port;
    int64_t box;
    int64_t bay;
};

// A value of the topology and its place in it. A value read as one kind must be of that kind;
// an object's member absent or null takes the fallback given.
class TopologyValue {
public:
    TopologyValue(const nlohmann::json& value, std::string place, ReadKeys& keys);

    const std::string& place() const { return m_place; }
    const nlohmann::json& raw() const { return *m_value; }
    bool absent() const { return m_value->is_null(); }
    bool isText() const { return m_value->is_string(); }
    bool isList() const { return m_value->is_array(); }

    // A whole number (or its decimal or 0x text) from `lowest` to `highest`; a refusal names the
    // words a key takes besides, when it takes any.
    int64_t integer(int64_t lowest, int64_t highest, const std::string& words = "") const;
    bool flag() const;
    std::string text(size_t longest = kAnyLength) const;
    std::string word(const std::vector<std::string>& words) const;
    std::vector<TopologyValue> elements() const;
    // Eight bytes from 16 hexadecimal digits.
    std::vector<uint8_t> wwn() const;
    // port:box:bay, as the controller reports where a drive sits.
    DriveLocation location() const;

    TopologyValue member(const char* key) const;
    bool has(const char* key) const;
    int64_t integer(const char* key, int64_t fallback, int64_t lowest, int64_t highest) const;
    bool flag(const char* key, bool fallback) const;
    std::string text(const char* key, const std::string& fallback = "", size_t longest = kAnyLength) const;
    std::string word(const char* key, const std::vector<std::string>& words, const std::string& fallback) const;
    // An absent list is empty, an absent object has no members.
    std::vector<TopologyValue> list(const char* key) const;
    TopologyValue child(const char* key) const;

    // "<place> is <value>, not <expected>".
    [[noreturn]] void refuse(const std::string& expected) const;
    // "<place>: <reason>".
    [[noreturn]] void fail(const std::string& reason) const;

private:
    const nlohmann::json* m_value;
    std::string m_place;
    ReadKeys* m_keys;
};

// Words and what each stands for, in the order a refusal lists them.
template <class T>
using WordTable = std::vector<std::pair<std::string, T>>;

// What the value's word stands for; what the fallback stands for when it is absent.
template <class T>
T meaningOf(const TopologyValue& value, const WordTable<T>& table, const std::string& fallback) {
    std::vector<std::string> words;
    for (const auto& entry : table) words.push_back(entry.first);
    const std::string word = value.absent() ? fallback : value.word(words);
    return std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == word; })->second;
}

// An invented world-wide name: NAA 5, the simulation's own company identifier, a kind digit
// and a number, so no two generated names collide.
std::vector<uint8_t> inventedWwn(uint8_t kind, uint64_t number);

// Binds, from `first` on, where a host device sits: its "pci" address (domain, bus, device,
// function) and its location form with the "location" (cabinet, cell, I/O cabinet, bay, chassis).
void bindHostPlace(Statement& insert, int first, const TopologyValue& device);

// The identify-controller bits a list of feature names sets.
struct ControllerFeatures {
    uint8_t controllerFlags = 0;  // byte 41
    uint8_t moreFlags = 0;        // byte 145, beside the SAS bit
    uint32_t yetMoreFlags = 0;    // byte 184
    uint16_t supported = 0;       // bytes 118 and 119
};
ControllerFeatures controllerFeatures(const std::vector<TopologyValue>& names);

}  // namespace Sim
