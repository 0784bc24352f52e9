#include "core/attributesource.h"

#include <cstdint>
#include <cstring>

#include "common/sharedtext.h"

namespace Core {

namespace {

constexpr char kNoName[] = "";

// Below this many pairs a walk costs no more than halving.
constexpr unsigned int kPlacesFrom = 8;
// The table of the first kPlacesFrom pairs; it doubles once more than three quarters full.
constexpr std::size_t kFewestSlots = 16;

// A hash of a name's length and its last sixteen bytes (of a shorter one, its first and last
// eight, or all of its bytes): names share long prefixes and differ at their ends, and a pair the
// hash finds is compared in full.
std::size_t hashOf(const char* name, unsigned int length) {
    constexpr std::uint64_t kMix = 0xFF51AFD7ED558CCDull;
    constexpr unsigned int kWord = sizeof(std::uint64_t);
    std::uint64_t last = 0, before = 0;
    if (length >= kWord) {
        std::memcpy(&before, name + (length >= 2 * kWord ? length - 2 * kWord : 0), kWord);
        std::memcpy(&last, name + length - kWord, kWord);
    } else {
        for (unsigned int i = 0; i < length; ++i) last = last << 8 | static_cast<unsigned char>(name[i]);
    }
    const std::uint64_t hash = ((last * kMix) ^ before ^ length) * kMix;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

bool sameName(const Common::string& key, const char* name, unsigned int length) {
    return key.size() == length && std::memcmp(key.c_str(), name, length) == 0;
}

}  // namespace

HeldAttribute::HeldAttribute() : Attribute(Common::sharedText<kNoName>(), AttributeValue(Common::Any())) {}

AttributeSource::AttributeSource() : m_count(0) {}

AttributeSource::AttributeSource(const AttributeSource& other)
    : AttributeSubscriber(), m_attributes(other.m_attributes), m_count(other.m_count) {
    if (!other.m_places.empty()) keepPlaces();
}

AttributeSource& AttributeSource::operator=(const AttributeSource& other) {
    if (this == &other) return *this;
    m_attributes = other.m_attributes;
    m_count = other.m_count;
    m_places.clear();
    m_slots.clear();
    if (!other.m_places.empty()) keepPlaces();
    return *this;
}

AttributeSource::~AttributeSource() {}

void AttributeSource::keepPlaces() {
    m_places.clear();
    m_places.reserve(m_count);
    for (HeldAttributes::iterator it = m_attributes.begin(); it != m_attributes.end(); ++it) m_places.push_back(it);
    keepSlots();
}

void AttributeSource::keepSlots() {
    std::size_t slots = kFewestSlots;
    while (slots * 3 < m_count * 4) slots *= 2;
    m_slots.assign(slots, HeldAttributes::iterator());
    for (const HeldAttributes::iterator& pair : m_places) index(pair);
}

void AttributeSource::index(HeldAttributes::iterator pair) {
    if (m_slots.size() * 3 < m_count * 4) {
        keepSlots();
        return;
    }
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hashOf((*pair).first.c_str(), (*pair).first.size()) & mask;
    while (m_slots[slot] != HeldAttributes::iterator()) slot = (slot + 1) & mask;
    m_slots[slot] = pair;
}

// The table is never full, so a probe meets the name or an empty slot.
const AttributeSource::HeldAttributes::iterator* AttributeSource::indexed(const char* name, unsigned int length) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hashOf(name, length) & mask;; slot = (slot + 1) & mask) {
        const HeldAttributes::iterator& pair = m_slots[slot];
        if (pair == HeldAttributes::iterator()) return nullptr;
        if (sameName((*pair).first, name, length)) return &pair;
    }
}

// The map's rules: a name is present when a pair's name has the same bytes, and a new one goes in
// front of the first name not less than it (Common::string's operator<, a strcmp of the texts). The
// pairs are kept in that order, so any pair of equal bytes lies among those that strcmp finds equal.
// A walk looks for the place only when `placing`: a lookup needs the pair alone.
template <class Iterator, class List>
AttributeSource::Place<Iterator> AttributeSource::locate(List& attributes, const Places& places, const char* name,
                                                         unsigned int length, bool placing) {
    Place<Iterator> place = {attributes.end(), 0, false};
    if (places.empty()) {
        bool placed = !placing;
        for (Iterator it = attributes.begin(); it != attributes.end(); ++it) {
            const Common::string& key = (*it).first;
            if (sameName(key, name, length)) {
                place.at = it;
                place.found = true;
                return place;
            }
            if (!placed && !(std::strcmp(key.c_str(), name) < 0)) {
                place.at = it;
                placed = true;
            }
        }
        return place;
    }
    // A halving step that meets the name itself stops there: names are unique by their bytes.
    std::size_t low = 0, high = places.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const Common::string& key = (*places[middle]).first;
        const int order = std::strcmp(key.c_str(), name);
        if (order < 0) {
            low = middle + 1;
            continue;
        }
        if (order == 0 && sameName(key, name, length)) {
            place.at = places[middle];
            place.index = middle;
            place.found = true;
            return place;
        }
        high = middle;
    }
    place.index = low;
    if (low < places.size()) place.at = places[low];
    for (std::size_t i = low; i < places.size(); ++i) {
        const Common::string& key = (*places[i]).first;
        if (std::strcmp(key.c_str(), name) != 0) break;
        if (sameName(key, name, length)) {
            place.at = places[i];
            place.index = i;
            place.found = true;
            break;
        }
    }
    return place;
}

AttributeSource::Place<AttributeSource::HeldAttributes::iterator> AttributeSource::locate(const char* name,
                                                                                          unsigned int length,
                                                                                          bool placing) {
    return locate<HeldAttributes::iterator>(m_attributes, m_places, name, length, placing);
}

// A lookup needs the pair alone, which the table finds when it is kept.
AttributeSource::Place<AttributeSource::const_iterator> AttributeSource::locate(const char* name,
                                                                                unsigned int length) const {
    if (m_slots.empty()) return locate<const_iterator>(m_attributes, m_places, name, length, false);
    const HeldAttributes::iterator* pair = indexed(name, length);
    const Place<const_iterator> place = {pair != nullptr ? const_iterator(*pair) : m_attributes.end(), 0,
                                         pair != nullptr};
    return place;
}

// A present name gets its new value where it stands, which is where removing it and inserting it
// again would put it back; a new one is assigned in the node the list made for it.
void AttributeSource::Receive(const Attribute& attribute) {
    const char* name = attribute.first.c_str();
    const unsigned int length = attribute.first.size();
    const HeldAttributes::iterator* held = m_slots.empty() ? nullptr : indexed(name, length);
    if (held != nullptr) {
        (**held).second = attribute.second;
        return;
    }
    const Place<HeldAttributes::iterator> place = locate(name, length, true);
    if (place.found) {
        (*place.at).second = attribute.second;
        return;
    }
    // The node copies a blank kept per thread: a blank built for each new pair cost as much again.
    thread_local const HeldAttribute blank;
    const HeldAttributes::iterator added = m_attributes.insert(place.at, blank);
    static_cast<Attribute&>(*added) = attribute;
    ++m_count;
    if (!m_places.empty()) {
        m_places.insert(m_places.begin() + static_cast<std::ptrdiff_t>(place.index), added);
        index(added);
    } else if (m_count >= kPlacesFrom) {
        keepPlaces();
    }
}

// A removal is rare: the table is made again without the pair.
void AttributeSource::Clear(const Common::string& name) {
    const Place<HeldAttributes::iterator> place = locate(name.c_str(), name.size(), false);
    if (!place.found) return;
    m_attributes.erase(place.at);
    --m_count;
    if (!m_places.empty()) keepPlaces();
}

void AttributeSource::Receive(const AttributeSource& other) {
    if (&other == this) return;
    for (const_iterator it = other.beginAttribute(); it != other.endAttribute(); ++it) Receive(*it);
}

void AttributeSource::Clear() {
    m_attributes.clear();
    m_count = 0;
    m_places.clear();
    m_slots.clear();
}

AttributeSource::const_iterator AttributeSource::beginAttribute() const { return m_attributes.begin(); }

AttributeSource::const_iterator AttributeSource::endAttribute() const { return m_attributes.end(); }

bool AttributeSource::hasAttribute(const Common::string& name) const { return locate(name.c_str(), name.size()).found; }

Common::string AttributeSource::getValueFor(const Common::string& name) const {
    const Place<const_iterator> place = locate(name.c_str(), name.size());
    if (!place.found) return Common::string();
    return Common::string((*place.at).second);
}

bool AttributeSource::readValueFor(const Common::string& name, Common::string& text) const {
    const Place<const_iterator> place = locate(name.c_str(), name.size());
    if (!place.found) return false;
    text = Common::string((*place.at).second);
    return true;
}

bool AttributeSource::hasValueText(const Common::string& name, const char* text, unsigned int length) const {
    const Place<const_iterator> place = locate(name.c_str(), name.size());
    return place.found && (*place.at).second.hasText(text, length);
}

AttributeValue AttributeSource::getPublicValueFor(const Common::string& name) const {
    const Place<const_iterator> place = locate(name.c_str(), name.size());
    if (!place.found) return AttributeValue();
    return (*place.at).second;
}

const AttributeValue* AttributeSource::valueFor(const char* name) const {
    const Place<const_iterator> place = locate(name, static_cast<unsigned int>(std::strlen(name)));
    return place.found ? &(*place.at).second : nullptr;
}

bool AttributeSource::hasAttribute(const char* name) const { return valueFor(name) != nullptr; }

Common::string AttributeSource::getValueFor(const char* name) const {
    const AttributeValue* value = valueFor(name);
    return value != nullptr ? Common::string(*value) : Common::string();
}

bool AttributeSource::hasValueText(const char* name, const char* text, unsigned int length) const {
    const AttributeValue* value = valueFor(name);
    return value != nullptr && value->hasText(text, length);
}

AttributeValue AttributeSource::getPublicValueFor(const char* name) const {
    const AttributeValue* value = valueFor(name);
    return value != nullptr ? *value : AttributeValue();
}

}  // namespace Core
