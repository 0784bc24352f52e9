#include "core/attributesource.h"

#include "core/namedentry.h"

namespace Core {

AttributeSource::AttributeSource() {}

AttributeSource::AttributeSource(const AttributeSource& other)
    : AttributeSubscriber(), m_attributes(other.m_attributes) {}

AttributeSource& AttributeSource::operator=(const AttributeSource& other) {
    if (this != &other) m_attributes = other.m_attributes;
    return *this;
}

AttributeSource::~AttributeSource() {}

// The map's insert gives a present name its new value where it stands, which is where removing
// it and inserting it again would put it back; one walk of the map instead of three.
void AttributeSource::Receive(const Attribute& attribute) { m_attributes.insert(attribute); }

void AttributeSource::Clear(const Common::string& name) { m_attributes.erase(name); }

void AttributeSource::Receive(const AttributeSource& other) {
    if (&other == this) return;
    for (const_iterator it = other.beginAttribute(); it != other.endAttribute(); ++it) Receive(*it);
}

void AttributeSource::Clear() { m_attributes.clear(); }

AttributeSource::const_iterator AttributeSource::beginAttribute() const { return m_attributes.begin(); }

AttributeSource::const_iterator AttributeSource::endAttribute() const { return m_attributes.end(); }

bool AttributeSource::hasAttribute(const Common::string& name) const {
    return m_attributes.find(name) != m_attributes.end();
}

Common::string AttributeSource::getValueFor(const Common::string& name) const {
    const_iterator it = m_attributes.find(name);
    if (it == m_attributes.end()) return Common::string();
    return Common::string((*it).second);
}

bool AttributeSource::readValueFor(const Common::string& name, Common::string& text) const {
    const_iterator it = m_attributes.find(name);
    if (it == m_attributes.end()) return false;
    text = Common::string((*it).second);
    return true;
}

bool AttributeSource::hasValueText(const Common::string& name, const char* text, unsigned int length) const {
    const_iterator it = m_attributes.find(name);
    return it != m_attributes.end() && (*it).second.hasText(text, length);
}

AttributeValue AttributeSource::getPublicValueFor(const Common::string& name) const {
    const_iterator it = m_attributes.find(name);
    if (it == m_attributes.end()) return AttributeValue();
    return (*it).second;
}

bool AttributeSource::hasAttribute(const char* name) const {
    return findNamed(m_attributes.begin(), m_attributes.end(), name) != m_attributes.end();
}

Common::string AttributeSource::getValueFor(const char* name) const {
    const_iterator it = findNamed(m_attributes.begin(), m_attributes.end(), name);
    if (it == m_attributes.end()) return Common::string();
    return Common::string((*it).second);
}

bool AttributeSource::hasValueText(const char* name, const char* text, unsigned int length) const {
    const_iterator it = findNamed(m_attributes.begin(), m_attributes.end(), name);
    return it != m_attributes.end() && (*it).second.hasText(text, length);
}

AttributeValue AttributeSource::getPublicValueFor(const char* name) const {
    const_iterator it = findNamed(m_attributes.begin(), m_attributes.end(), name);
    if (it == m_attributes.end()) return AttributeValue();
    return (*it).second;
}

}  // namespace Core
