/*
 * Reads typed values out of topology JSON and turns names into bytes and flag bits. The readers go
 * through member, which treats an absent key and a null alike and refuses anything that is not an
 * object, so each reader only has to choose between its fallback and a conversion. Errors found
 * here are thrown as TopologyError; wrong JSON types and malformed numbers may also leave as the
 * JSON library's or the standard library's own exceptions, which the caller has to translate.
 */
#include "sim/topology_values.h"

#include <algorithm>
#include <cstring>

namespace Sim {

using nlohmann::json;

namespace {

// A locally administered company identifier: it names no registered maker.
constexpr uint64_t kCompanyId = 0x02AB5D;

// Selects the ControllerFeatures field that a mask belongs to; controllerFeatures switches on it.
enum class FeatureByte { Controller, More, YetMore, Supported };

struct FeatureName {
    const char* name;
    FeatureByte where;
    // As wide as the widest target field. Masks for Controller and More must fit in 8 bits and
    // those for Supported in 16, because they are cast down when applied.
    uint32_t mask;
};

// Each name sets one bit in one field. split_mirror_legacy and split_mirror are separate bits, so
// a topology that wants both must list both.
constexpr FeatureName kFeatures[] = {
    {"expand_32mb_fix", FeatureByte::Controller, 0x04},
    {"no_small_drive_maps", FeatureByte::Controller, 0x80},
    {"split_mirror_legacy", FeatureByte::More, 0x10},
    {"extended_drive_maps", FeatureByte::More, 0x40},
    {"over_2tb", FeatureByte::More, 0x80},
    {"no_parity_raid", FeatureByte::YetMore, 0x1},
    {"reorder", FeatureByte::YetMore, 0x4},
    {"mpg", FeatureByte::YetMore, 0x10},
    {"minimum_memory_raid", FeatureByte::YetMore, 0x20},
    {"ncq", FeatureByte::YetMore, 0x200},
    {"alternate_cache", FeatureByte::YetMore, 0x400},
    {"alternate_surface_delay", FeatureByte::YetMore, 0x800},
    {"alternate_preferred_path", FeatureByte::YetMore, 0x1000},
    {"drive_write_cache_fixed", FeatureByte::YetMore, 0x4000},
    {"multipath", FeatureByte::YetMore, 0x20000},
    {"expansion_ability", FeatureByte::YetMore, 0x400000},
    {"erase", FeatureByte::Supported, 0x0001},
    {"vod", FeatureByte::Supported, 0x0004},
    {"ace", FeatureByte::Supported, 0x0010},
    {"split_mirror", FeatureByte::Supported, 0x0040},
    {"sae", FeatureByte::Supported, 0x0100},
    {"raid50", FeatureByte::Supported, 0x0400},
    {"raid60", FeatureByte::Supported, 0x1000},
};

}  // namespace

std::string describe(const json& value) {
    if (value.is_null()) return "null";
    const std::string type = value.type_name();
    // The article depends on where the first vowel is: position 0 in "array" and "object" gives
    // "an", position 1 in "number" gives "a".
    return (type.find_first_of("aeiou") == 0 ? "an " : "a ") + type;
}

namespace {

// The member of an object; null when it is absent or null. Reading a member of anything else
// would find nothing and quietly leave the defaults.
const json& member(const json& object, const char* key) {
    // Static because a reference to it is returned. A found member is likewise returned by
    // reference and lives only as long as the object it came from.
    static const json absent;
    if (!object.is_object())
        throw TopologyError(std::string("expected an object holding \"") + key + "\", found " + describe(object));
    auto it = object.find(key);
    return it == object.end() ? absent : *it;
}

}  // namespace

int64_t number(const json& object, const char* key, int64_t fallback) {
    const json& value = member(object, key);
    if (value.is_null()) return fallback;
    // Base 0 takes the base from the prefix: "0x1F" is 31, "31" is 31 and "010" is octal 8. The
    // unsigned parse admits all 64 bits, so "0xFFFFFFFFFFFFFFFF" comes back as -1.
    if (value.is_string()) return static_cast<int64_t>(std::stoull(value.get<std::string>(), nullptr, 0));
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return value.get<int64_t>();
}

// Checks each JSON type in its own form before converting to int64_t, so that a value too large
// cannot wrap into range. highest must not be negative, and the fallback is returned unchecked.
int64_t bounded(const json& object, const char* key, int64_t fallback, int64_t highest) {
    const json& value = member(object, key);
    if (value.is_null()) return fallback;
    bool within = false;
    int64_t result = 0;
    // Must come before the integer test, which is also true for unsigned values.
    // 18446744073709551615 is compared as it stands here; as int64_t it would be -1.
    if (value.is_number_unsigned()) {
        within = value.get<uint64_t>() <= static_cast<uint64_t>(highest);
        if (within) result = static_cast<int64_t>(value.get<uint64_t>());
    } else if (value.is_number_integer()) {
        result = value.get<int64_t>();
        within = result >= 0 && result <= highest;
    } else if (value.is_number_float()) {
        // The range is tested before the cast because converting a double that does not fit is
        // undefined. Fractions are cut, so 12.7 gives 12, while 255.5 is refused when highest is
        // 255.
        within = value.get<double>() >= 0 && value.get<double>() <= static_cast<double>(highest);
        if (within) result = static_cast<int64_t>(value.get<double>());
    } else if (value.is_string()) {
        try {
            // stoull accepts a minus sign and wraps: "-0xFFFFFFFFFFFFFFFF" would come out as 1.
            // Hence any text with a minus sign is refused. Text that fails to parse leaves within
            // false and gets the same message as a number out of range.
            const uint64_t parsed = std::stoull(value.get<std::string>(), nullptr, 0);
            within =
                value.get<std::string>().find('-') == std::string::npos && parsed <= static_cast<uint64_t>(highest);
            if (within) result = static_cast<int64_t>(parsed);
        } catch (const std::logic_error&) {
        }
    } else {
        // Booleans arrive here as 0 or 1; for a list or an object, number throws a JSON type
        // error.
        result = number(object, key, fallback);
        within = result >= 0 && result <= highest;
    }
    if (!within)
        throw TopologyError(std::string("\"") + key + "\" is " + value.dump() + ", not 0 to " +
                            std::to_string(highest));
    return result;
}

std::string text(const json& object, const char* key, const std::string& fallback) {
    const json& value = member(object, key);
    return value.is_null() ? fallback : value.get<std::string>();
}

// Only JSON true and false are accepted; the number 1 or the text "true" throws a type error.
bool flag(const json& object, const char* key, bool fallback) {
    const json& value = member(object, key);
    return value.is_null() ? fallback : value.get<bool>();
}

const json& list(const json& object, const char* key) {
    // Static so that the returned reference stays valid and callers can loop over an absent list
    // without a test.
    static const json empty = json::array();
    const json& value = member(object, key);
    if (value.is_null()) return empty;
    if (!value.is_array()) throw TopologyError(std::string("\"") + key + "\" is " + describe(value) + ", not a list");
    return value;
}

const json& child(const json& object, const char* key) {
    static const json empty = json::object();
    const json& value = member(object, key);
    if (value.is_null()) return empty;
    if (!value.is_object())
        throw TopologyError(std::string("\"") + key + "\" is " + describe(value) + ", not an object");
    return value;
}

std::vector<uint8_t> wwn(const std::string& hex) {
    // With length and digits checked first, the conversion of each pair below cannot fail. The
    // first pair becomes byte 0.
    if (hex.size() != 16 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw TopologyError("world-wide name must have 16 hex digits: " + hex);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// From the top: the digit 5, six digits of company, one of kind and eight of number. Kind 1 with
// number 2 gives 502AB5D100000002. Only the low 32 bits of the number are used, so names of one
// kind stay distinct for 2^32 numbers.
std::vector<uint8_t> inventedWwn(uint8_t kind, uint64_t number) {
    const uint64_t value =
        (uint64_t{5} << 60) | (kCompanyId << 36) | (uint64_t(kind & 0x0F) << 32) | (number & 0xFFFFFFFFu);
    std::vector<uint8_t> bytes(8);
    // Most significant byte first, the same order wwn gives for written names.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    return bytes;
}

DriveLocation parseLocation(const std::string& where) {
    size_t first = where.find(':');
    // Without a first colon the second search is skipped, since npos + 1 wraps to 0 and would
    // search from the start.
    size_t second = first == std::string::npos ? first : where.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        throw TopologyError("drive location must read port:box:bay: " + where);
    // "1I:2:3" has colons at 2 and 4 and gives port "1I", box 2 and bay 3. The port stays text; a
    // box or bay that is not a number makes stoll throw.
    return {where.substr(0, first), std::stoll(where.substr(first + 1, second - first - 1)),
            std::stoll(where.substr(second + 1))};
}

// Uses ten consecutive parameters, first to first + 9, so the statement must list its columns in
// this order. The location form is 1 when no location is given, and the five location parts are
// then bound as 0.
void bindHostPlace(Statement& insert, int first, const json& device) {
    const json& pci = child(device, "pci");
    const json& location = child(device, "location");
    insert.bind(first, number(pci, "domain", 0))
        .bind(first + 1, number(pci, "bus", 0xFF))
        .bind(first + 2, number(pci, "device", 0xFF))
        .bind(first + 3, number(pci, "function", 0xFF))
        .bind(first + 4, location.empty() ? 1 : 0);
    const char* const parts[] = {"cabinet", "cell", "io_cabinet", "io_bay", "io_chassis"};
    for (int i = 0; i < 5; ++i) insert.bind(first + 5 + i, number(location, parts[i], 0));
}

ControllerFeatures controllerFeatures(const json& names) {
    ControllerFeatures bits;
    for (const json& entry : names) {
        const std::string name = entry.get<std::string>();
        const FeatureName* found = std::find_if(std::begin(kFeatures), std::end(kFeatures),
                                                [&](const FeatureName& f) { return name == f.name; });
        if (found == std::end(kFeatures)) throw TopologyError("unknown controller feature " + name);
        switch (found->where) {
            case FeatureByte::Controller:
                // Bits are OR-ed in, so neither the order of the names nor a repeated name changes
                // the result.
                bits.controllerFlags |= static_cast<uint8_t>(found->mask);
                break;
            case FeatureByte::More:
                bits.moreFlags |= static_cast<uint8_t>(found->mask);
                break;
            case FeatureByte::YetMore:
                bits.yetMoreFlags |= found->mask;
                break;
            case FeatureByte::Supported:
                bits.supported |= static_cast<uint16_t>(found->mask);
                break;
        }
    }
    return bits;
}

}  // namespace Sim
