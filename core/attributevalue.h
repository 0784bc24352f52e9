// Core::AttributeValue: one attribute value, kept with the type it was given.
#pragma once

#include "common/ctlany.h"
#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "common/ctlstring.h"

#include <type_traits>

namespace Core {

template <class T>
struct IsTypedRead {
    static const bool value =
        (std::is_class<T>::value && !std::is_same<T, Common::string>::value) ||
        (std::is_pointer<T>::value &&
         !std::is_same<typename std::remove_cv<typename std::remove_pointer<T>::type>::type, char>::value);
};

// One attribute value. It keeps the type it was given: two values are equal
// only when they hold the same type and equal contents, while a value
// compared with a text is compared by its text form.
class AttributeValue {
public:
    AttributeValue();
    AttributeValue(const char* text);
    template <class T>
    AttributeValue(const T& value) : m_value(value) {}
    AttributeValue(const AttributeValue& other);
    ~AttributeValue();

    AttributeValue& operator=(const AttributeValue& other);
    AttributeValue& operator=(char* text);
    AttributeValue& operator=(const char* text);
    template <class T>
    AttributeValue& operator=(const T& value) {
        m_value = value;
        return *this;
    }

    operator Common::string() const;
    // The held value when it is exactly a T, otherwise a default T. Texts
    // and numbers are read through the text form instead.
    template <class T, class = typename std::enable_if<IsTypedRead<T>::value>::type>
    operator T() const {
        return m_value.template value<T>();
    }

    bool operator==(const AttributeValue& other) const;
    bool operator!=(const AttributeValue& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const;
    bool operator==(const Common::string& text) const;
    bool operator!=(const Common::string& text) const;

    // Whether the text form is exactly these bytes; a held string is compared where it is held.
    bool hasText(const char* text, unsigned int length) const;

    const Common::Any& any() const { return m_value; }

private:
    Common::Any m_value;
};

bool operator==(const Common::string& text, const AttributeValue& value);
bool operator!=(const Common::string& text, const AttributeValue& value);
Common::string operator+(const Common::string& text, const AttributeValue& value);

// List- and map-valued attributes compare as collections: same size, and
// every element of the left one found in the right one. Order is not
// compared, and duplicates are not counted.
bool operator==(const Common::list<AttributeValue>& left, const Common::list<AttributeValue>& right);
bool operator==(const Common::map<Common::string, AttributeValue>& left,
                const Common::map<Common::string, AttributeValue>& right);

}  // namespace Core
