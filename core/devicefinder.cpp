/*
 * Walks the device tree from a start device and gives the first device, or a list of all devices,
 * that meet a set of criteria. The Add methods collect the criteria; each search turns the
 * attribute values into text once and hands that text down the recursion. Every visited device
 * goes through matches, which requires all criteria together, so a finder without criteria accepts
 * every device.
 */
#include "core/devicefinder.h"

#include <cstring>

#include "core/device.h"

namespace Core {

DeviceFinder::DeviceFinder(Common::shared_ptr<Device> start) : m_start(start) {}

DeviceFinder::~DeviceFinder() {}

// Erasing first lets a new value replace the old one: adding Type=1 and then Type=2 searches for 2
// only.
void DeviceFinder::AddAttribute(const Attribute& criterion) {
    m_attributes.erase(criterion.first);
    m_attributes.insert(criterion);
}

void DeviceFinder::Add(const Attribute& criterion) { AddAttribute(criterion); }

void DeviceFinder::AddOperation(const Common::string& name) { m_operations.push_back(name); }

void DeviceFinder::Add(const Common::string& operation) { AddOperation(operation); }

void DeviceFinder::AddAssociation(const Common::string& name) { m_associations.push_back(name); }

void DeviceFinder::AddFilter(Common::shared_ptr<Filter> filter) { m_filters.push_back(filter); }

Common::shared_ptr<Device> DeviceFinder::find(EnDirection direction) { return find(m_start, direction); }

void DeviceFinder::find(DeviceList& found, EnDirection direction) { find(m_start, found, direction); }

Common::shared_ptr<Device> DeviceFinder::find(Common::shared_ptr<Device> from, EnDirection direction) {
    return findFirst(from, direction, textCriteria());
}

void DeviceFinder::find(Common::shared_ptr<Device> from, DeviceList& found, EnDirection direction) {
    findAll(from, found, direction, textCriteria());
}

bool DeviceFinder::isMatchFound(Common::shared_ptr<Device> device) { return matches(device, textCriteria()); }

// Each entry points at its name inside m_attributes, so the result is valid only while that map is
// unchanged.
DeviceFinder::TextCriteria DeviceFinder::textCriteria() const {
    TextCriteria criteria;
    criteria.reserve(m_attributes.size());
    for (AttributeMap::const_iterator it = m_attributes.begin(); it != m_attributes.end(); ++it) {
        const TextCriterion criterion = {&(*it).first, Common::string((*it).second), 0};
        criteria.push_back(criterion);
        // Measured on the stored copy up to its first NUL: a text of AB, NUL, C gets length 2.
        criteria.back().length = static_cast<unsigned int>(std::strlen(criteria.back().text.c_str()));
    }
    return criteria;
}

// Tests the start device itself before moving on. DOWN goes depth first, so a match deep under the
// first child wins over the second child. A null start or no match gives a null pointer.
Common::shared_ptr<Device> DeviceFinder::findFirst(const Common::shared_ptr<Device>& from, EnDirection direction,
                                                   const TextCriteria& criteria) {
    if (from.get() == 0) return from;
    if (matches(from, criteria)) return from;
    if (direction == UP) {
        if (from->hasParent()) return findFirst(from->pParent(), direction, criteria);
    } else if (direction == DOWN) {
        for (DeviceIterator it = from->beginChild(); it != from->endChild(); ++it) {
            Common::shared_ptr<Device> match = findFirst(*it, direction, criteria);
            if (match.get() != 0) return match;
        }
    }
    return Common::shared_ptr<Device>();
}

// Unlike findFirst it goes on past a match, so nested matches are all listed. Matches are
// appended; found is not cleared.
void DeviceFinder::findAll(const Common::shared_ptr<Device>& from, DeviceList& found, EnDirection direction,
                           const TextCriteria& criteria) {
    if (from.get() == 0) return;
    if (matches(from, criteria)) found.push_back(from);
    if (direction == UP) {
        if (from->hasParent()) findAll(from->pParent(), found, direction, criteria);
    } else if (direction == DOWN) {
        for (DeviceIterator it = from->beginChild(); it != from->endChild(); ++it)
            findAll(*it, found, direction, criteria);
    }
}

// device must not be null once a criterion is set; both walks check this before the call.
bool DeviceFinder::matches(const Common::shared_ptr<Device>& device, const TextCriteria& criteria) {
    for (TextCriteria::const_iterator it = criteria.begin(); it != criteria.end(); ++it)
        if (!device->hasValueText(*it->name, it->text.c_str(), it->length)) return false;
    for (Common::list<Common::string, Common::DefaultAllocator>::const_iterator it = m_operations.begin();
         it != m_operations.end(); ++it)
        if (!device->hasOperation(*it)) return false;
    // Every filter is asked, even after one refused.
    unsigned int passed = 0;
    for (Common::list<Common::shared_ptr<Filter>, Common::DefaultAllocator>::const_iterator it = m_filters.begin();
         it != m_filters.end(); ++it)
        if ((*it)->apply(device)) ++passed;
    // With three filters and two passes, 2 differs from 3 and the device is refused; without
    // filters 0 equals 0.
    if (passed != m_filters.size()) return false;
    for (Common::list<Common::string, Common::DefaultAllocator>::const_iterator it = m_associations.begin();
         it != m_associations.end(); ++it)
        if (!device->hasAssociation(*it)) return false;
    return true;
}

}  // namespace Core
