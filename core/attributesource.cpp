#include "core/attributesource.h"

#include <cstring>

#include "common/sharedtext.h"

namespace Core {

namespace {

constexpr char kNoName[] = "";

// Below this many pairs a walk costs no more than halving.
constexpr unsigned int kPlacesFrom = 8;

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
    if (!other.m_places.empty()) keepPlaces();
    return *this;
}

AttributeSource::~AttributeSource() {}

void AttributeSource::keepPlaces() {
    m_places.clear();
    m_places.reserve(m_count);
    for (HeldAttributes::iterator it = m_attributes.begin(); it != m_attributes.end(); ++it) m_places.push_back(it);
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
            if (key.size() == length && std::memcmp(key.c_str(), name, length) == 0) {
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
        if (order == 0 && key.size() == length && std::memcmp(key.c_str(), name, length) == 0) {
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
        if (key.size() == length && std::memcmp(key.c_str(), name, length) == 0) {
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

AttributeSource::Place<AttributeSource::const_iterator> AttributeSource::locate(const char* name,
                                                                                unsigned int length) const {
    return locate<const_iterator>(m_attributes, m_places, name, length, false);
}

// A present name gets its new value where it stands, which is where removing it and inserting it
// again would put it back; a new one is assigned in the node the list made for it.
void AttributeSource::Receive(const Attribute& attribute) {
    const Place<HeldAttributes::iterator> place = locate(attribute.first.c_str(), attribute.first.size(), true);
    if (place.found) {
        (*place.at).second = attribute.second;
        return;
    }
    const HeldAttributes::iterator added = m_attributes.insert(place.at, HeldAttribute());
    static_cast<Attribute&>(*added) = attribute;
    ++m_count;
    if (!m_places.empty())
        m_places.insert(m_places.begin() + static_cast<std::ptrdiff_t>(place.index), added);
    else if (m_count >= kPlacesFrom)
        keepPlaces();
}

void AttributeSource::Clear(const Common::string& name) {
    const Place<HeldAttributes::iterator> place = locate(name.c_str(), name.size(), false);
    if (!place.found) return;
    if (!m_places.empty()) m_places.erase(m_places.begin() + static_cast<std::ptrdiff_t>(place.index));
    m_attributes.erase(place.at);
    --m_count;
}

void AttributeSource::Receive(const AttributeSource& other) {
    if (&other == this) return;
    for (const_iterator it = other.beginAttribute(); it != other.endAttribute(); ++it) Receive(*it);
}

void AttributeSource::Clear() {
    m_attributes.clear();
    m_count = 0;
    m_places.clear();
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
