// Core::AttributeSource: the string-keyed public attributes of a device, result or capability.
#pragma once

#include "common/defaultallocator.h"
#include "common/pooledallocator.h"
#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "common/ctlpair.h"
#include "common/sharedtext.h"
#include "core/attributevalue.h"

#include <cstddef>
#include <vector>

namespace Core {

typedef Common::pair<Common::string, AttributeValue> Attribute;
typedef Common::map<Common::string, AttributeValue, Common::DefaultAllocator> AttributeMap;

// An attribute of a fixed name and fixed text, built once per thread; received copies share its texts.
template <const char* Name, const char* Value>
const Attribute& fixedAttribute() {
    thread_local const Attribute attribute(Common::sharedText<Name>(), AttributeValue(Common::sharedText<Value>()));
    return attribute;
}

// One attribute as a source holds it. The list builds each node by default construction and then
// assigns the attribute to it; this default shares the thread's empty name and holds no value, so a
// node costs no allocation beyond itself and the copy of the value. Only the list's sentinel keeps
// the default, and the source never reads it.
class HeldAttribute : public Attribute {
public:
    HeldAttribute();
};

class AttributeSubscriber {
public:
    virtual ~AttributeSubscriber() {}
    virtual void Receive(const Attribute& attribute) = 0;
    virtual void Clear(const Common::string& name) = 0;
};

// The string-keyed public attributes of a device, result, verdict or
// capability, kept in ascending name order: a map's list of pairs, each name at most once.
// A source of more than a few pairs also keeps each pair's place in that order, so that a new name
// is placed by halving instead of by a walk of every pair, and a table of its pairs by a hash of
// their names, so that a name is found by one or two probes: device names share long prefixes,
// which each halving step compares again.
class AttributeSource : public AttributeSubscriber {
public:
    typedef Common::list<HeldAttribute, Common::PooledAllocator> HeldAttributes;
    typedef HeldAttributes::const_iterator const_iterator;

    AttributeSource();
    AttributeSource(const AttributeSource& other);
    AttributeSource& operator=(const AttributeSource& other);
    virtual ~AttributeSource();

    virtual void Receive(const Attribute& attribute);
    virtual void Clear(const Common::string& name);

    void Receive(const AttributeSource& other);
    void Clear();

    const_iterator beginAttribute() const;
    const_iterator endAttribute() const;
    bool hasAttribute(const Common::string& name) const;
    Common::string getValueFor(const Common::string& name) const;
    AttributeValue getPublicValueFor(const Common::string& name) const;
    // hasAttribute and getValueFor in one lookup: false when absent, else the string form in `text`.
    bool readValueFor(const Common::string& name, Common::string& text) const;
    // Whether the attribute is present and its text form is exactly these bytes, read in place.
    bool hasValueText(const Common::string& name, const char* text, unsigned int length) const;
    // The same answers for a name given as text, looked up without building a key.
    bool hasAttribute(const char* name) const;
    Common::string getValueFor(const char* name) const;
    AttributeValue getPublicValueFor(const char* name) const;
    bool hasValueText(const char* name, const char* text, unsigned int length) const;
    // The value held under the name, read in place; null when absent.
    const AttributeValue* valueFor(const char* name) const;

private:
    typedef std::vector<HeldAttributes::iterator> Places;
    // Open addressing with linear probing; an empty slot holds the null iterator.
    typedef std::vector<HeldAttributes::iterator> Slots;

    // Where a name stands, or where it would be put: the first pair whose name is not less than it.
    template <class Iterator>
    struct Place {
        Iterator at;
        std::size_t index;  // in m_places, when kept
        bool found;
    };
    template <class Iterator, class List>
    static Place<Iterator> locate(List& attributes, const Places& places, const char* name, unsigned int length,
                                  bool placing);
    Place<HeldAttributes::iterator> locate(const char* name, unsigned int length, bool placing);
    Place<const_iterator> locate(const char* name, unsigned int length) const;
    // The pair of the name by the table; null when absent. Only while the table is kept.
    const HeldAttributes::iterator* indexed(const char* name, unsigned int length) const;
    void index(HeldAttributes::iterator pair);
    void keepPlaces();
    void keepSlots();

    // The attribute map's pairs in ascending name order, kept as the map keeps them.
    HeldAttributes m_attributes;
    unsigned int m_count;  // the list counts by walking
    // Each pair's position in name order; empty until the source holds kPlacesFrom pairs.
    Places m_places;
    // Every pair by its name's hash, a power of two of slots at most half full; kept with m_places.
    Slots m_slots;
};

}  // namespace Core
