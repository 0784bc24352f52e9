// Write operations registered by a test in place of the configuration operations: each answers
// with a scripted status, records the arguments it was performed with, offers a capability tree
// built by the test and may change the tree as the real operation would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/model/cmfacade.h"
#include "core/capability.h"
#include "core/deviceoperation.h"
#include "io/command_cache.h"
#include "text/keys.h"

namespace kdxtest {

struct PerformedWrite {
    std::string operation;
    std::string device;
    // "+" add, "-" remove, "=" set, then name=value, in the order set.
    std::vector<std::string> arguments;
};

inline std::vector<PerformedWrite>& performedWrites() {
    static std::vector<PerformedWrite> writes;
    return writes;
}

class ScriptedWrite : public Core::DeviceOperation {
public:
    typedef std::function<Core::OperationReturn(Core::Device&, const PerformedWrite&)> Effect;

    ScriptedWrite(const char* name, CapabilityPtr tree = CapabilityPtr(), Effect effect = Effect())
        : Core::DeviceOperation(TYPE_MODIFIER_ALL), m_name(name), m_tree(tree), m_effect(effect) {}

    Core::OperationReturn visit(Core::Device& device) override {
        PerformedWrite write{m_name, text(device.getValueFor(ATTR_NAME_UNIQUE_ID)), {}};
        for (const_iterator it = beginArgument(); it != endArgument(); ++it) {
            const char* action = it->first == ACTION_ADD ? "+" : it->first == ACTION_REMOVE ? "-" : "=";
            write.arguments.push_back(action + text(it->second.first) + "=" + text(Common::string(it->second.second)));
        }
        performedWrites().push_back(write);
        // It stands for a request sent to the controller, as the real operation sends one.
        noteChangeRequested();
        if (m_effect) return m_effect(device, write);
        return Core::OperationReturn();
    }
    CapabilityPtr getCapabilityPtr(DevicePtr) override {
        return m_tree.get() ? m_tree : CapabilityPtr(new Core::Capability());
    }

protected:
    Common::string nameImpl() const override { return m_name.c_str(); }
    EnOperationType eTypeImpl() const override { return TYPE_WRITE; }

private:
    static std::string text(const Common::string& value) { return std::string(value.c_str(), value.size()); }
    std::string m_name;
    CapabilityPtr m_tree;
    Effect m_effect;
};

// A discovery that cannot confirm what it finds: a re-enumeration then keeps a hand-built
// device's children instead of pruning them as no longer present.
class UnconfirmedDiscovery : public Core::DeviceOperation {
public:
    UnconfirmedDiscovery() : Core::DeviceOperation(TYPE_MODIFIER_ALL) {}
    Core::OperationReturn visit(Core::Device&) override { return Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE); }

protected:
    Common::string nameImpl() const override { return "OPERATION_DISCOVER_UNCONFIRMED"; }
    EnOperationType eTypeImpl() const override { return TYPE_DISCOVER; }
};

// The kind's registered operations replaced for one test; the former list comes back after it.
template <class Kind>
class OfferedWrites {
public:
    OfferedWrites() : m_saved(*DeviceOperationRegistry<Kind>::DeviceOperationListPtr()) {}
    ~OfferedWrites() { *DeviceOperationRegistry<Kind>::DeviceOperationListPtr() = m_saved; }
    OfferedWrites(const OfferedWrites&) = delete;
    OfferedWrites& operator=(const OfferedWrites&) = delete;
    OfferedWrites(bool keepChildren) : OfferedWrites() {
        if (keepChildren) add(new UnconfirmedDiscovery());
    }
    void add(Core::DeviceOperation* operation) {
        DeviceOperationRegistry<Kind>::DeviceOperationListPtr()->push_back(
            Common::shared_ptr<Core::DeviceOperation>(operation));
    }

private:
    Core::OperationList m_saved;
};

// Offers the device the writes its kind registers, as a re-enumeration does.
inline void offerWrites(const DevicePtr& device) {
    Core::OperationReturnList returns;
    device->RegisterWriteOperations(returns, Core::Device::ReenumeratePredicate());
}

// Capability trees as the operations publish them.
inline CapabilityPtr capabilityRoot() { return CapabilityPtr(new Core::Capability()); }
inline CapabilityPtr listClass(const char* name) {
    return CapabilityPtr(new Core::CapabilityClass(name, ATTR_VALUE_INSTANCE_TYPE_STRING, ATTR_VALUE_CARDINALITY_SINGLE,
                                                   "", ATTR_VALUE_INSTANCE_RANGE_CLOSED));
}
inline CapabilityPtr sizeClass(const char* minimum, const char* maximum) {
    CapabilityPtr range(new Core::CapabilityClass(ATTR_NAME_USEABLE_BLOCKS, ATTR_VALUE_INSTANCE_TYPE_NUMERIC,
                                                  ATTR_VALUE_CARDINALITY_SINGLE, "", ATTR_VALUE_INSTANCE_RANGE_OPEN));
    range->Receive(Core::Attribute(ATTR_NAME_MINIMUM_VALUE, minimum));
    range->Receive(Core::Attribute(ATTR_NAME_MAXIMUM_VALUE, maximum));
    range->Subscribe(CapabilityPtr(new Core::CapabilityInstance(Core::AttributeValue(""), false, false)));
    return range;
}
// Adds the child below the parent and answers the child.
inline CapabilityPtr below(const CapabilityPtr& parent, CapabilityPtr child) {
    parent->Subscribe(child);
    return child;
}
inline CapabilityPtr option(const CapabilityPtr& capabilityClass, const char* value, bool isDefault = false,
                            bool isCurrent = false) {
    return below(capabilityClass,
                 CapabilityPtr(new Core::CapabilityInstance(Core::AttributeValue(value), isDefault, isCurrent)));
}

}  // namespace kdxtest
