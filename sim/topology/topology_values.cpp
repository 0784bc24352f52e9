/*
 * Reads JSON values by kind and range and throws TopologyError, naming the value's place, when one
 * does not fit. A TopologyValue holds pointers to a JSON node and to a shared ReadKeys, plus its
 * place as text; member() records the key and hands out a new TopologyValue for what it finds. The
 * readers that take a key go through member(), give the fallback for a null or missing value and
 * otherwise call the reader without a key. ReadKeys::refuseUnread has to run after the loading
 * code has read what it wants, on the same JSON tree, since nodes are known by address. The
 * functions at the end turn such values into names, bound parameters and bit masks.
 */
#include "sim/topology/topology_values.h"

#include <algorithm>
#include <optional>

namespace Sim {

using nlohmann::json;

namespace {

// A locally administered company identifier: it names no registered maker.
constexpr uint64_t kCompanyId = 0x02AB5D;

// Picks the member of ControllerFeatures that a mask is OR-ed into; the switch in
// controllerFeatures maps one to the other.
enum class FeatureByte { Controller, More, YetMore, Supported };

// The mask is 32 bits wide for YetMore alone. controllerFeatures narrows the others, so a
// Controller or More mask must fit 8 bits and a Supported mask 16, or its high bits are lost.
struct FeatureName {
    const char* name;
    FeatureByte where;
    uint32_t mask;
};

// The names are the words a topology uses, compared exactly. Keep them unique, because the search
// stops at the first match.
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

// The article follows the first letter of the type name, giving "an array" and "an object" but "a
// number"; null takes none.
std::string describe(const json& value) {
    if (value.is_null()) return "null";
    const std::string type = value.type_name();
    return (type.find_first_of("aeiou") == 0 ? "an " : "a ") + type;
}

namespace {

// The topology's root has an empty place, so a key of the root stands alone, without a leading
// dot.
std::string memberPlace(const std::string& place, const std::string& key) {
    return place.empty() ? key : place + "." + key;
}

// Place "controllers" and index 0 give "controllers[0]".
std::string elementPlace(const std::string& place, size_t index) { return place + "[" + std::to_string(index) + "]"; }

// A value as a message shows it: a scalar as the file writes it, a list or an object by its kind.
std::string shown(const json& value) { return value.is_structured() ? describe(value) : value.dump(); }

// Decimal digits, or 0x and hexadecimal ones, of a number a signed 64-bit integer holds.
std::optional<int64_t> numberInText(const std::string& text) {
    // More than two characters are needed, so a bare "0x" is taken as decimal and then refused for
    // its x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const char* const allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    // A sign, a blank or a decimal point is refused here too, so text can never give a negative
    // number.
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) return std::nullopt;
    const uint64_t base = hex ? 16 : 10;
    uint64_t value = 0;
    for (char digit : digits) {
        // Setting bit 0x20 turns an upper-case letter into its lower-case one, so F and f both
        // give 15. The check above lets nothing but digits of the base get here.
        const auto next = static_cast<uint64_t>(digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10);
        // Tested before multiplying, so the value cannot overflow. With 922337203685477580 read so
        // far, a next digit 7 still passes and gives INT64_MAX, while an 8 is refused.
        if (value > (uint64_t{INT64_MAX} - next) / base) return std::nullopt;
        value = value * base + next;
    }
    return static_cast<int64_t>(value);
}

// Gives nothing for a value that is no whole number or exceeds a signed 64-bit integer; a
// floating-point number is refused even when its fraction is zero.
std::optional<int64_t> wholeNumber(const json& value) {
    // The unsigned case goes first because the library counts unsigned numbers as integers too;
    // read as signed, one above INT64_MAX would turn negative.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= uint64_t{INT64_MAX} ? std::optional<int64_t>(value.get<int64_t>())
                                                            : std::nullopt;
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_string()) return numberInText(value.get<std::string>());
    return std::nullopt;
}

// Joins the words for a message: three words become "a, b or c", two become "a or b".
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

// One part of a drive location: the box or the bay, in the byte the controller reports it in.
std::optional<int64_t> locationPart(const std::string& text) {
    // The digits are checked first because numberInText would also take 0x text, which a location
    // does not allow. An empty part passes this check and is refused by numberInText.
    const std::optional<int64_t> part =
        text.find_first_not_of("0123456789") == std::string::npos ? numberInText(text) : std::nullopt;
    return part && *part <= kMostInByte ? part : std::nullopt;
}

}  // namespace

// Walks the whole tree, looking up each object by its address. The tree must be the one that was
// read, not a copy, or no object is found and nothing is refused.
void ReadKeys::refuseUnread(const json& value, const std::string& place) const {
    if (value.is_array())
        for (size_t i = 0; i < value.size(); ++i) refuseUnread(value[i], elementPlace(place, i));
    if (!value.is_object()) return;
    // An object that no TopologyValue was made for has no entry; its own keys are not checked, but
    // the values below it still are.
    const auto read = m_read.find(&value);
    for (const auto& member : value.items()) {
        const std::string at = memberPlace(place, member.key());
        // Checked before going deeper, so the message names the outer unread key and not something
        // inside it.
        if (read != m_read.end() && read->second.count(member.key()) == 0) throw TopologyError(at + ": no such key");
        refuseUnread(member.value(), at);
    }
}

// An object is recorded as soon as it is wrapped, so one from which nothing is read later has its
// first key refused. The JSON value and the ReadKeys must outlive this object, which keeps
// pointers to both.
TopologyValue::TopologyValue(const json& value, std::string place, ReadKeys& keys)
    : m_value(&value), m_place(std::move(place)), m_keys(&keys) {
    if (value.is_object()) keys.reached(value);
}

// A wrong kind and a number out of range get the same message. With words "auto" and a range of 0
// to 255 it ends in "not auto or a whole number from 0 to 255".
int64_t TopologyValue::integer(int64_t lowest, int64_t highest, const std::string& words) const {
    const std::optional<int64_t> value = wholeNumber(*m_value);
    if (!value || *value < lowest || *value > highest)
        refuse((words.empty() ? "" : words + " or ") + "a whole number from " + std::to_string(lowest) + " to " +
               std::to_string(highest));
    return *value;
}

// Takes a JSON boolean and nothing else: 0, 1 and the text "true" are refused.
bool TopologyValue::flag() const {
    if (!m_value->is_boolean()) refuse("true or false");
    return m_value->get<bool>();
}

// The kind is tested before the length because get_ref throws the library's own error, without a
// place, on a value that is no string.
std::string TopologyValue::text(size_t longest) const {
    if (!m_value->is_string() || m_value->get_ref<const std::string&>().size() > longest)
        refuse(longest == kAnyLength ? "a text" : "a text of at most " + std::to_string(longest) + " characters");
    return m_value->get<std::string>();
}

// The comparison is exact, including case, and a refusal lists the words in the order given.
std::string TopologyValue::word(const std::vector<std::string>& words) const {
    const bool known = m_value->is_string() &&
                       std::find(words.begin(), words.end(), m_value->get_ref<const std::string&>()) != words.end();
    if (!known) refuse(listed(words));
    return m_value->get<std::string>();
}

// The elements share this value's ReadKeys, so keys read through them count for the same final
// check. A null element stays in the list as an absent value.
std::vector<TopologyValue> TopologyValue::elements() const {
    if (!m_value->is_array()) refuse("a list");
    std::vector<TopologyValue> elements;
    for (size_t i = 0; i < m_value->size(); ++i)
        elements.emplace_back((*m_value)[i], elementPlace(m_place, i), *m_keys);
    return elements;
}

// A value that is no string becomes an empty text and fails the length check, so one refusal
// covers both. The first two digits give the first byte.
std::vector<uint8_t> TopologyValue::wwn() const {
    const std::string hex = m_value->is_string() ? m_value->get<std::string>() : std::string();
    if (hex.size() != 16 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        refuse("16 hexadecimal digits");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// "1I:2:14" has its colons at 2 and 4 and gives port "1I", box 2 and bay 14. With a colon missing,
// box and bay stay unset and the value is refused; a third colon lands in the bay text and fails
// its digit check.
DriveLocation TopologyValue::location() const {
    const std::string where = m_value->is_string() ? m_value->get<std::string>() : std::string();
    const size_t first = where.find(':');
    const size_t second = first == std::string::npos ? first : where.find(':', first + 1);
    const std::string port = where.substr(0, first);
    const std::optional<int64_t> box =
        second == std::string::npos ? std::nullopt : locationPart(where.substr(first + 1, second - first - 1));
    const std::optional<int64_t> bay =
        second == std::string::npos ? std::nullopt : locationPart(where.substr(second + 1));
    if (!box || !bay || port.size() > kPortNameLength)
        refuse("port:box:bay (a port of at most " + std::to_string(kPortNameLength) +
               " characters, a box and a bay from 0 to " + std::to_string(kMostInByte) + ")");
    return {port, *box, *bay};
}

// The key is recorded even when the object lacks it. A missing member points at a static null,
// because the returned value keeps a pointer; its place still names the key, so a later refusal
// can tell what is missing.
TopologyValue TopologyValue::member(const char* key) const {
    static const json absent;
    if (!m_value->is_object()) refuse("an object");
    m_keys->read(*m_value, key);
    const auto found = m_value->find(key);
    return TopologyValue(found == m_value->end() ? absent : *found, memberPlace(m_place, key), *m_keys);
}

// Does not record the key: one that is merely asked for here still counts as unread. An explicit
// null counts as not there.
bool TopologyValue::has(const char* key) const {
    if (!m_value->is_object()) return false;
    const auto found = m_value->find(key);
    return found != m_value->end() && !found->is_null();
}

// The fallback is returned as it is, without a check against the range, so a caller may pass one
// outside it.
int64_t TopologyValue::integer(const char* key, int64_t fallback, int64_t lowest, int64_t highest) const {
    const TopologyValue value = member(key);
    return value.absent() ? fallback : value.integer(lowest, highest);
}

bool TopologyValue::flag(const char* key, bool fallback) const {
    const TopologyValue value = member(key);
    return value.absent() ? fallback : value.flag();
}

std::string TopologyValue::text(const char* key, const std::string& fallback, size_t longest) const {
    const TopologyValue value = member(key);
    return value.absent() ? fallback : value.text(longest);
}

// The fallback need not be one of the words, which lets a caller tell an absent key from a given
// one.
std::string TopologyValue::word(const char* key, const std::vector<std::string>& words,
                                const std::string& fallback) const {
    const TopologyValue value = member(key);
    return value.absent() ? fallback : value.word(words);
}

std::vector<TopologyValue> TopologyValue::list(const char* key) const {
    const TopologyValue value = member(key);
    return value.absent() ? std::vector<TopologyValue>() : value.elements();
}

// An absent object is replaced by a shared empty one under the absent member's place, so callers
// can read its members and get their fallbacks without testing for it first.
TopologyValue TopologyValue::child(const char* key) const {
    static const json empty = json::object();
    const TopologyValue value = member(key);
    if (value.absent()) return TopologyValue(empty, value.place(), *m_keys);
    if (!value.raw().is_object()) value.refuse("an object");
    return value;
}

void TopologyValue::refuse(const std::string& expected) const {
    throw TopologyError(m_place + " is " + shown(*m_value) + ", not " + expected);
}

// At the root there is no place to name, so the reason stands alone.
void TopologyValue::fail(const std::string& reason) const {
    throw TopologyError(m_place.empty() ? reason : m_place + ": " + reason);
}

// From the top bit down: 4 bits holding 5, 24 of company identifier, 4 of kind and 32 of number.
// Kind 1 and number 2 give 50 2A B5 D1 00 00 00 02. Higher bits of kind and number are dropped, so
// names differ only as far as the low 4 and 32 bits do.
std::vector<uint8_t> inventedWwn(uint8_t kind, uint64_t number) {
    const uint64_t value =
        (uint64_t{5} << 60) | (kCompanyId << 36) | (uint64_t(kind & 0x0F) << 32) | (number & 0xFFFFFFFFu);
    std::vector<uint8_t> bytes(8);
    // Writes the most significant byte first, shifting by 56 down to 0.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    return bytes;
}

// The host reports a PCI domain and each location part in 16 bits, a PCI bus, device and function
// in 8.
void bindHostPlace(Statement& insert, int first, const TopologyValue& device) {
    // Fills ten parameters in a row, first to first + 9, so the statement must list its columns in
    // this order. An absent bus, device or function is bound as 0xFF and an absent domain as 0;
    // the fifth parameter is 1 when there is no location or an empty one.
    const TopologyValue pci = device.child("pci");
    const TopologyValue location = device.child("location");
    insert.bind(first, pci.integer("domain", 0, 0, kMostInWord))
        .bind(first + 1, pci.integer("bus", 0xFF, 0, kMostInByte))
        .bind(first + 2, pci.integer("device", 0xFF, 0, kMostInByte))
        .bind(first + 3, pci.integer("function", 0xFF, 0, kMostInByte))
        .bind(first + 4, location.raw().empty() ? 1 : 0);
    const char* const parts[] = {"cabinet", "cell", "io_cabinet", "io_bay", "io_chassis"};
    for (int i = 0; i < 5; ++i) insert.bind(first + 5 + i, location.integer(parts[i], 0, 0, kMostInWord));
}

// Masks are OR-ed, so a name given twice changes nothing and an empty list leaves every field 0.
// "ncq" sets 0x200 in yetMoreFlags, "over_2tb" 0x80 in moreFlags.
ControllerFeatures controllerFeatures(const std::vector<TopologyValue>& names) {
    ControllerFeatures bits;
    for (const TopologyValue& entry : names) {
        const std::string name = entry.text();
        const FeatureName* found = std::find_if(std::begin(kFeatures), std::end(kFeatures),
                                                [&](const FeatureName& f) { return name == f.name; });
        if (found == std::end(kFeatures)) entry.refuse("a controller feature");
        switch (found->where) {
            case FeatureByte::Controller:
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
