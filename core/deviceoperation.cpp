/*
 * Keeps the argument list of an operation and completes it with defaults read from a capability
 * tree. The tree alternates between class nodes, which name an attribute and an action, and
 * instance nodes, which carry a value for it and may hold further classes. setDefaultArguments
 * fetches the tree and walks it, following the values already given, adding defaults for names
 * without one, and reporting the outcome.
 */
#include "core/deviceoperation.h"

#include "core/capabilityfinder.h"
#include "core/device.h"
#include "core/kelmmod.h"

namespace Core {

using namespace Interface::KELMMod::Capability;

DeviceOperation::DeviceOperation(EnTypeModifier typeModifier) : m_typeModifier(typeModifier) {}

DeviceOperation::~DeviceOperation() {}

Common::string DeviceOperation::name() const { return nameImpl(); }

DeviceOperation::EnOperationType DeviceOperation::eType() const { return eTypeImpl(); }

DeviceOperation::EnTypeModifier DeviceOperation::typeModifier() const { return m_typeModifier; }

Common::shared_ptr<Filter> DeviceOperation::pFilter() const { return pFilterImpl(); }

Common::shared_ptr<Filter> DeviceOperation::pFilterImpl() const { return Common::shared_ptr<Filter>(new NullFilter()); }

Common::shared_ptr<Capability> DeviceOperation::getCapabilityPtr(Common::shared_ptr<Device>) {
    return Common::shared_ptr<Capability>(new Capability());
}

// Arguments and type modifier do not take part, so operations that differ only there are equal.
bool DeviceOperation::operator==(const DeviceOperation& other) const {
    return name() == other.name() && eType() == other.eType();
}

DeviceOperation::const_iterator DeviceOperation::beginArgument() const { return m_arguments.begin(); }

DeviceOperation::const_iterator DeviceOperation::endArgument() const { return m_arguments.end(); }

// Replaces only an entry with the same action, name and value, which then moves to the end.
// Setting Speed=1 and then Speed=2 keeps both, and getArgValue gives 1.
void DeviceOperation::SetArgument(const Argument& argument) {
    ClearArgument(argument);
    m_arguments.push_back(argument);
}

// Removing the first equal entry is enough, since SetArgument never leaves two.
void DeviceOperation::ClearArgument(const Argument& argument) {
    for (ArgumentList::iterator it = m_arguments.begin(); it != m_arguments.end(); ++it) {
        if ((*it).first == argument.first && (*it).second.first == argument.second.first &&
            (*it).second.second == argument.second.second) {
            m_arguments.erase(it);
            return;
        }
    }
}

void DeviceOperation::ClearArgumentList() { m_arguments.clear(); }

bool DeviceOperation::hasArgument(const Common::string& name) const {
    for (const_iterator it = m_arguments.begin(); it != m_arguments.end(); ++it)
        if ((*it).second.first == name) return true;
    return false;
}

// The first argument of that name wins, whatever its action. An absent name gives an empty string,
// so hasArgument is needed to tell it from an empty value.
Common::string DeviceOperation::getArgValue(const Common::string& name) const {
    for (const_iterator it = m_arguments.begin(); it != m_arguments.end(); ++it)
        if ((*it).second.first == name) return Common::string((*it).second.second);
    return Common::string();
}

AttributeValue DeviceOperation::getArgAnyValue(const Common::string& name) const {
    for (const_iterator it = m_arguments.begin(); it != m_arguments.end(); ++it)
        if ((*it).second.first == name) return (*it).second.second;
    return AttributeValue();
}

// Arguments already present are kept, so they must be set before this call to steer which defaults
// apply.
DeviceOperation::EnSetDefaultArguments DeviceOperation::setDefaultArguments(Common::shared_ptr<Device> device) {
    EnSetDefaultArguments result = DEFAULTS_SET;
    SetArgumentsFromCapabilityClassParent(result, getCapabilityPtr(device));
    return result;
}

namespace {

bool isDefaultInstance(const Capability& instance) {
    return instance.getValueFor(ATTR_NAME_DEFAULT_VALUE) == ATTR_VALUE_DEFAULT_VALUE_TRUE;
}

}  // namespace

// result only gets worse: DEFAULT_MISSING replaces DEFAULTS_SET alone, while VALUE_NOT_OFFERED
// replaces either and stays.
void DeviceOperation::SetArgumentsFromCapabilityClassParent(EnSetDefaultArguments& result,
                                                            Common::shared_ptr<Capability> node) {
    if (node.get() == 0) return;
    for (Capability::const_iterator k = node->beginChild(); k != node->endChild(); ++k) {
        const Common::shared_ptr<Capability> cls = *k;
        const Common::string name = cls->getValueFor(ATTR_NAME_ATTRIBUTE_NAME);
        const Common::string action = cls->getValueFor(ATTR_NAME_ACTION);

        if (hasArgument(name)) {
            // Copy first: recursing may append further arguments.
            ArgumentList given;
            for (const_iterator a = m_arguments.begin(); a != m_arguments.end(); ++a)
                if ((*a).second.first == name) given.push_back(*a);
            for (const_iterator a = given.begin(); a != given.end(); ++a) {
                // The given value selects the instance to descend into, so further defaults come
                // from that branch and not from the default one. A value without an instance is
                // reported, and the remaining values are still followed.
                CapabilityFinder finder(cls);
                finder.Add(Attribute(name, (*a).second.second));
                Common::shared_ptr<Capability> chosen = finder.find();
                if (chosen.get() != 0)
                    SetArgumentsFromCapabilityClassParent(result, chosen);
                else
                    result = VALUE_NOT_OFFERED;
            }
        } else if (action == ATTR_VALUE_ACTION_ABSOLUTE || action == ATTR_VALUE_ACTION_BOTH) {
            // Each instance marked as default is set, not just the first, so one name can gain
            // several values.
            bool found = false;
            for (Capability::const_iterator i = cls->beginChild(); i != cls->endChild(); ++i) {
                if (!isDefaultInstance(**i)) continue;
                found = true;
                SetArgument(Argument(ACTION_SET, Attribute(name, AttributeValue((*i)->getValueFor(name)))));
                SetArgumentsFromCapabilityClassParent(result, *i);
            }
            if (!found && result == DEFAULTS_SET) result = DEFAULT_MISSING;
        } else if (action == ATTR_VALUE_ACTION_RELATIVE) {
            for (Capability::const_iterator i = cls->beginChild(); i != cls->endChild(); ++i) {
                // A relative class turns every instance into an argument and descends into each:
                // with Red as default and Blue not, this gives ADD Red and REMOVE Blue.
                const EnAction entryAction = isDefaultInstance(**i) ? ACTION_ADD : ACTION_REMOVE;
                SetArgument(Argument(entryAction, Attribute(name, AttributeValue((*i)->getValueFor(name)))));
                SetArgumentsFromCapabilityClassParent(result, *i);
            }
        } else {
            // Other actions add no argument of their own; only default instances are descended
            // into, and a missing default is not reported.
            for (Capability::const_iterator i = cls->beginChild(); i != cls->endChild(); ++i)
                if (isDefaultInstance(**i)) SetArgumentsFromCapabilityClassParent(result, *i);
        }
    }
}

}  // namespace Core
