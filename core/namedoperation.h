// The skeleton every device operation shares: its fixed name and type, and its availability
// rule written as the first reason that applies.
#pragma once

#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "core/device.h"
#include "core/deviceoperation.h"
#include "core/filter.h"
#include "core/filterreturn.h"
#include "core/kelmmod.h"

namespace Core {

// An operation named by a vocabulary constant (an inline constexpr char array) and of a fixed
// type. The operation's own class then holds only what is its own: filter rule, visit,
// capabilities.
template <const char* Name, DeviceOperation::EnOperationType Type>
class NamedOperation : public DeviceOperation {
public:
    explicit NamedOperation(EnTypeModifier typeModifier) : DeviceOperation(typeModifier) {}

protected:
    Common::string nameImpl() const override { return Common::sharedText<Name>(); }
    EnOperationType eTypeImpl() const override { return Type; }
};

// The first reason that applies: each step, a callable answering a reason or null, is asked in
// turn until one names a reason; null when every step passes.
template <class... Steps>
const char* firstReason(Steps&&... steps) {
    const char* reason = nullptr;
    (void)(((reason = steps()) != nullptr) || ...);
    return reason;
}

// The first refusal among verdicts asked in turn (each step a callable answering a
// FilterReturn), with its reason; available when every step passes.
template <class... Steps>
FilterReturn firstRefusal(Steps&&... steps) {
    FilterReturn verdict;
    (void)((!(verdict = steps())) || ...);
    return verdict;
}

// A filter over a rule that answers a whole verdict, so that another filter's reason passes
// through. Asked about no device at all it answers not applicable, without asking the rule.
template <class Rule>
class VerdictFilter : public Filter {
public:
    explicit VerdictFilter(Rule rule) : m_rule(rule) {}

protected:
    FilterReturn applyImpl(Common::shared_ptr<Device> device) const override {
        if (device.get() == nullptr)
            return FilterReturn(
                Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return m_rule(device);
    }

private:
    Rule m_rule;
};

template <class Rule>
Common::shared_ptr<Filter> makeVerdictFilter(Rule rule) {
    return Common::shared_ptr<Filter>(new VerdictFilter<Rule>(rule));
}

// A filter over a rule that answers the reason a device is unavailable, or null when it is
// available; no device at all is not applicable, as above.
template <class Rule>
Common::shared_ptr<Filter> makeFilter(Rule rule) {
    return makeVerdictFilter([rule](const Common::shared_ptr<Device>& device) {
        const char* reason = rule(*device);
        return reason != nullptr ? FilterReturn(reason) : FilterReturn();
    });
}

}  // namespace Core
