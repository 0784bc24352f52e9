// What every reader does to publish: texts that an empty value leaves alone, two-valued flags,
// decimal numbers and the upper-case hexadecimal form of identifier bytes.
#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "common/conversion.h"
#include "common/ctlany.h"
#include "common/ctlstring.h"
#include "common/sharedtext.h"
#include "core/attributevalue.h"
#include "core/publishers.h"

namespace Operations {
namespace ReaderPublishing {

// An empty text is not published: the device keeps what an earlier read left.
inline void publishText(Core::AttributeSubscriber& device, const char* name, const Common::string& value) {
    Core::AttributePublisher::Publish(device, Core::Attribute(Common::sharedTextOf(name), Core::AttributeValue(value)),
                                      false);
}

inline void publishValue(Core::AttributeSubscriber& device, const char* name, const Core::AttributeValue& value) {
    Core::AttributePublisher::Publish(device, Core::Attribute(Common::sharedTextOf(name), value), false);
}

// Handed over whatever its text.
inline void publishAlways(Core::AttributeSubscriber& device, const char* name, const Common::string& value) {
    Core::AttributePublisher::PublishAttribute(
        device, Core::Attribute(Common::sharedTextOf(name), Core::AttributeValue(value)));
}

inline void revokeAttribute(Core::AttributeSubscriber& device, const char* name) {
    Core::AttributePublisher::Revoke(device, Common::sharedTextOf(name));
}

// Revokes each of the attributes: what a reading gives, when that reading failed.
template <std::size_t N>
void revokeAll(Core::AttributeSubscriber& device, const char* const (&names)[N]) {
    for (const char* name : names) revokeAttribute(device, name);
}

inline void publishPrivate(Core::PrivateAttributeSubscriber& device, const char* name, const Common::Any& value) {
    Core::PrivateAttributePublisher::PublishPrivateAttribute(device, Core::PrivateAttribute(name, value));
}

// One of a flag's two value constants, held as the constant itself.
inline const char* flag(bool set, const char* whenSet, const char* whenClear) { return set ? whenSet : whenClear; }

// The small unsigned numbers, most of a drive's counters among them, share one thread's text each,
// so that publishing one builds no string.
constexpr unsigned int kSharedDecimals = 256;

inline const Common::string& sharedDecimal(unsigned int number) {
    thread_local const std::vector<Common::string> texts = [] {
        std::vector<Common::string> made;
        made.reserve(kSharedDecimals);
        for (unsigned int each = 0; each < kSharedDecimals; ++each) made.push_back(Conversion::toString(each));
        return made;
    }();
    return texts[number];
}

template <class Number>
Common::string decimal(Number number) {
    if (std::is_unsigned<Number>::value && static_cast<unsigned long long>(number) < kSharedDecimals)
        return sharedDecimal(static_cast<unsigned int>(number));
    return Conversion::toString(number);
}

// Each byte as two upper-case hexadecimal digits, in memory order, without separators.
inline Common::string hexBytes(const void* bytes, int count) {
    return Conversion::arrayToString(static_cast<const unsigned char*>(bytes), count, Common::string(""));
}

inline bool allZero(const void* bytes, unsigned int count) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (unsigned int i = 0; i < count; ++i)
        if (p[i] != 0) return false;
    return true;
}

}  // namespace ReaderPublishing
}  // namespace Operations
