/*
 * Keeps a yes-or-no verdict in step with the attribute that names the reason for a refusal. The
 * constructor and assignments that refuse store both, while assigning true revokes the reason, so
 * a verdict turned available does not carry a stale one.
 */
#include "core/filterreturn.h"

#include "core/kelmmod.h"

namespace Core {

using namespace Interface::KELMMod::UnavailableOperationReason;

namespace {

// Reasons are the vocabulary's fixed texts, so each is made into a string once.
Attribute reasonAttribute(const char* reason) {
    return Attribute(Common::sharedText<ATTR_NAME_UNAVAILABLE_REASON>(), AttributeValue(Common::sharedTextOf(reason)));
}

}  // namespace

FilterReturn::FilterReturn() : m_available(true) {}

FilterReturn::FilterReturn(const char* reason) : m_available(false) { Receive(reasonAttribute(reason)); }

FilterReturn::FilterReturn(const FilterReturn& other)
    : AttributePublisher(), AttributeSource(other), m_available(other.m_available) {}

FilterReturn& FilterReturn::operator=(const FilterReturn& other) {
    AttributeSource::operator=(other);
    m_available = other.m_available;
    return *this;
}

// Without this overload a reason text would convert to bool as true and turn the refusal into an
// available verdict.
FilterReturn& FilterReturn::operator=(const char* reason) {
    m_available = false;
    Receive(reasonAttribute(reason));
    return *this;
}

// A bare false names no reason, so the unknown one is recorded.
FilterReturn& FilterReturn::operator=(bool available) {
    m_available = available;
    if (available)
        Revoke(*this, Common::sharedText<ATTR_NAME_UNAVAILABLE_REASON>());
    else
        Receive(fixedAttribute<ATTR_NAME_UNAVAILABLE_REASON, ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN>());
    return *this;
}

FilterReturn::~FilterReturn() {}

FilterReturn::operator bool() const { return m_available; }

}  // namespace Core
