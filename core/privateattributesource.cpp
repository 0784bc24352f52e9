/*
 * Keeps named working values in one map from name to Common::Any and answers lookups from it.
 * Values arrive singly or merged from another source, and go singly or all at once. Lookups by
 * string and by plain text search the same map, so the two forms have to agree on what counts as
 * the same name.
 */
#include "core/privateattributesource.h"

#include "core/namedentry.h"

namespace Core {

PrivateAttributeSource::PrivateAttributeSource() {}

PrivateAttributeSource::PrivateAttributeSource(const PrivateAttributeSource& other)
    : PrivateAttributeSubscriber(), m_privateAttributes(other.m_privateAttributes) {}

PrivateAttributeSource& PrivateAttributeSource::operator=(const PrivateAttributeSource& other) {
    if (this != &other) m_privateAttributes = other.m_privateAttributes;
    return *this;
}

PrivateAttributeSource::~PrivateAttributeSource() {}

// Replaced in place, as AttributeSource::Receive does.
void PrivateAttributeSource::ReceivePrivateAttribute(const PrivateAttribute& attribute) {
    m_privateAttributes.insert(attribute);
}

void PrivateAttributeSource::ClearPrivateAttribute(const Common::string& name) { m_privateAttributes.erase(name); }

void PrivateAttributeSource::ReceivePrivateAttribute(const PrivateAttributeSource& other) {
    // Merging a source with itself would change nothing, and the loop would insert into the very
    // map it is walking.
    if (&other == this) return;
    // Names held only here stay, and a name held by both takes the other's value. Entries go
    // through the virtual single-attribute form.
    for (const_iterator it = other.beginPrivateAttribute(); it != other.endPrivateAttribute(); ++it)
        ReceivePrivateAttribute(*it);
}

void PrivateAttributeSource::ClearPrivateAttribute() { m_privateAttributes.clear(); }

PrivateAttributeSource::const_iterator PrivateAttributeSource::beginPrivateAttribute() const {
    return m_privateAttributes.begin();
}

PrivateAttributeSource::const_iterator PrivateAttributeSource::endPrivateAttribute() const {
    return m_privateAttributes.end();
}

bool PrivateAttributeSource::hasPrivateAttribute(const Common::string& name) const {
    return m_privateAttributes.find(name) != m_privateAttributes.end();
}

Common::Any PrivateAttributeSource::getPrivateValueFor(const Common::string& name) const {
    const_iterator it = m_privateAttributes.find(name);
    // A missing name gives an empty Any; hasPrivateAttribute tells it from a name stored with an
    // empty value.
    if (it == m_privateAttributes.end()) return Common::Any();
    return (*it).second;
}

bool PrivateAttributeSource::hasPrivateAttribute(const char* name) const {
    return findNamed(m_privateAttributes.begin(), m_privateAttributes.end(), name) != m_privateAttributes.end();
}

Common::Any PrivateAttributeSource::getPrivateValueFor(const char* name) const {
    const_iterator it = findNamed(m_privateAttributes.begin(), m_privateAttributes.end(), name);
    if (it == m_privateAttributes.end()) return Common::Any();
    return (*it).second;
}

}  // namespace Core
