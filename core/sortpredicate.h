// Core::SortPredicate: orders devices by one attribute, as text or as a number.
#pragma once

#include <type_traits>

#include "common/conversion.h"
#include "core/device.h"

namespace Core {

// Orders two devices by one public attribute, as text or as an unsigned number.
template <class T>
class SortPredicate {
public:
    enum EnComparison : unsigned int { ASCENDING = 0, DESCENDING = 1 };

    SortPredicate(const Common::string& attributeName, EnComparison direction)
        : m_attributeName(attributeName), m_direction(direction) {}
    ~SortPredicate() {}

    bool operator()(Common::shared_ptr<Device> first, Common::shared_ptr<Device> second) const {
        const T a = valueOf(*first);
        const T b = valueOf(*second);
        return m_direction == ASCENDING ? a < b : b < a;
    }

private:
    T valueOf(const Device& device) const {
        const Common::string text = device.getValueFor(m_attributeName);
        if constexpr (std::is_same<T, Common::string>::value) {
            return text;
        } else {
            T number = 0;
            Conversion::toNumber(number, text);
            return number;
        }
    }

    Common::string m_attributeName;
    EnComparison m_direction;
};

}  // namespace Core
