// Core::AttributeSource: the string-keyed public attributes of a device, result or capability.
#pragma once

#include "common/defaultallocator.h"
#include "common/ctlmap.h"
#include "common/ctlpair.h"
#include "common/sharedtext.h"
#include "core/attributevalue.h"

namespace Core {

typedef Common::pair<Common::string, AttributeValue> Attribute;
typedef Common::map<Common::string, AttributeValue, Common::DefaultAllocator> AttributeMap;

// An attribute of a fixed name and fixed text, built once per thread; received copies share its texts.
template <const char* Name, const char* Value>
const Attribute& fixedAttribute() {
    thread_local const Attribute attribute(Common::sharedText<Name>(), AttributeValue(Common::sharedText<Value>()));
    return attribute;
}

class AttributeSubscriber {
public:
    virtual ~AttributeSubscriber() {}
    virtual void Receive(const Attribute& attribute) = 0;
    virtual void Clear(const Common::string& name) = 0;
};

// The string-keyed public attributes of a device, result, verdict or
// capability, kept in ascending name order.
class AttributeSource : public AttributeSubscriber {
public:
    typedef AttributeMap::const_iterator const_iterator;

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

private:
    AttributeMap m_attributes;
};

}  // namespace Core
