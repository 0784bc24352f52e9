// Core::DeviceOperation: a named operation on a device with its arguments, capabilities and filter.
#pragma once

#include "core/capability.h"
#include "core/filter.h"
#include "core/publishers.h"
#include "core/visitordevice.h"

namespace Core {

// A named operation on a device: its arguments, capability tree, filter and
// kind-specific visits. One object of a kind and name serves every device
// that offers it; a perform clears its arguments.
class DeviceOperation : public VisitorDevice, public AttributePublisher, public DevicePublisher {
public:
    enum EnTypeModifier {
        TYPE_MODIFIER_ON_REQUEST = 0,
        TYPE_MODIFIER_READ = 1,
        TYPE_MODIFIER_DISCOVER = 2,
        TYPE_MODIFIER_ASSOCIATE = 4,
        TYPE_MODIFIER_ALL = 7
    };
    enum EnOperationType { TYPE_READ = 0, TYPE_WRITE = 1, TYPE_DISCOVER = 2, TYPE_ASSOCIATION = 3 };
    enum EnAction { ACTION_ADD = 1, ACTION_REPLACE = 2, ACTION_REMOVE = 4, ACTION_SET = 8 };
    enum EnSetDefaultArguments { DEFAULTS_SET = 0, DEFAULT_MISSING = 1, VALUE_NOT_OFFERED = 2 };

    typedef Common::pair<EnAction, Attribute> Argument;
    typedef Common::list<Argument, Common::DefaultAllocator> ArgumentList;
    typedef ArgumentList::const_iterator const_iterator;

    explicit DeviceOperation(EnTypeModifier typeModifier);
    virtual ~DeviceOperation() = 0;

    Common::string name() const;
    EnOperationType eType() const;
    EnTypeModifier typeModifier() const;
    Common::shared_ptr<Filter> pFilter() const;
    virtual Common::shared_ptr<Capability> getCapabilityPtr(Common::shared_ptr<Device> device);

    bool operator==(const DeviceOperation& other) const;

    const_iterator beginArgument() const;
    const_iterator endArgument() const;
    void SetArgument(const Argument& argument);
    void ClearArgument(const Argument& argument);
    void ClearArgumentList();
    bool hasArgument(const Common::string& name) const;
    Common::string getArgValue(const Common::string& name) const;
    AttributeValue getArgAnyValue(const Common::string& name) const;

    EnSetDefaultArguments setDefaultArguments(Common::shared_ptr<Device> device);
    void SetArgumentsFromCapabilityClassParent(EnSetDefaultArguments& result, Common::shared_ptr<Capability> node);

protected:
    virtual Common::string nameImpl() const = 0;
    virtual EnOperationType eTypeImpl() const = 0;
    virtual Common::shared_ptr<Filter> pFilterImpl() const;

private:
    EnTypeModifier m_typeModifier;
    ArgumentList m_arguments;
};

}  // namespace Core
