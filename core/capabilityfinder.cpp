/*
 * Collects the children of m_parent whose attributes equal all the criteria. The find() without
 * arguments returns the first match in child order, or an empty pointer.
 */
#include "core/capabilityfinder.h"

namespace Core {

CapabilityFinder::CapabilityFinder(Common::shared_ptr<Capability> parent) : m_parent(parent) {}

CapabilityFinder::~CapabilityFinder() {}

void CapabilityFinder::Add(const Attribute& criterion) {
    // A map's insert() leaves an existing key untouched, so the old entry goes first and the
    // latest text wins.
    m_criteria.erase(criterion.first);
    m_criteria.insert(criterion);
}

Common::shared_ptr<Capability> CapabilityFinder::find() {
    Capability::ChildList found;
    find(found);
    if (found.empty()) return Common::shared_ptr<Capability>();
    return *found.begin();
}

void CapabilityFinder::find(Capability::ChildList& found) {
    if (m_parent.get() == 0) return;
    for (Capability::const_iterator it = m_parent->beginChild(); it != m_parent->endChild(); ++it)
        if (isMatchFound(*it)) found.push_back(*it);
}

// With no criteria 0 == 0 holds, so any child matches.
bool CapabilityFinder::isMatchFound(Common::shared_ptr<Capability> node) {
    unsigned int count = 0;
    for (AttributeMap::const_iterator it = m_criteria.begin(); it != m_criteria.end(); ++it)
        if (node->hasAttribute((*it).first) && node->getValueFor((*it).first) == Common::string((*it).second)) ++count;
    return count == m_criteria.size();
}

}  // namespace Core
