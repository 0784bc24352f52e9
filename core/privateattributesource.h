// Core::PrivateAttributeSource: typed working data of a device that users never see.
#pragma once

#include "common/ctlany.h"
#include "common/defaultallocator.h"
#include "common/ctlmap.h"
#include "common/ctlpair.h"
#include "common/ctlstring.h"

namespace Core {

typedef Common::pair<Common::string, Common::Any> PrivateAttribute;
typedef Common::map<Common::string, Common::Any, Common::DefaultAllocator> PrivateAttributeMap;

class PrivateAttributeSubscriber {
public:
    virtual ~PrivateAttributeSubscriber() {}
    virtual void ReceivePrivateAttribute(const PrivateAttribute& attribute) = 0;
    virtual void ClearPrivateAttribute(const Common::string& name) = 0;
};

// Typed working data of a device that is never shown to users.
class PrivateAttributeSource : public PrivateAttributeSubscriber {
public:
    typedef PrivateAttributeMap::const_iterator const_iterator;

    PrivateAttributeSource();
    PrivateAttributeSource(const PrivateAttributeSource& other);
    PrivateAttributeSource& operator=(const PrivateAttributeSource& other);
    virtual ~PrivateAttributeSource();

    virtual void ReceivePrivateAttribute(const PrivateAttribute& attribute);
    virtual void ClearPrivateAttribute(const Common::string& name);

    void ReceivePrivateAttribute(const PrivateAttributeSource& other);
    void ClearPrivateAttribute();

    const_iterator beginPrivateAttribute() const;
    const_iterator endPrivateAttribute() const;
    bool hasPrivateAttribute(const Common::string& name) const;
    Common::Any getPrivateValueFor(const Common::string& name) const;
    // The same answers for a name given as text, looked up without building a key.
    bool hasPrivateAttribute(const char* name) const;
    Common::Any getPrivateValueFor(const char* name) const;

private:
    PrivateAttributeMap m_privateAttributes;
};

}  // namespace Core
