/*
 * Wraps a Common::Any so that a value keeps its type yet can be read and compared as text.
 * Comparisons between two values go to the Any, while those with a text go through toString. The
 * inequality operators negate the equality ones, and the free operators reuse the members, so each
 * rule lives in one place.
 */
#include "core/attributevalue.h"

#include <cstring>

#include "common/ctlalgorithm.h"
#include "common/sharedtext.h"

namespace Core {

namespace {

constexpr char kEmptyText[] = "";

}  // namespace

// Every map node and default pair holds one: they share the thread's empty text instead of each
// allocating their own.
AttributeValue::AttributeValue() : m_value(Common::sharedText<kEmptyText>()) {}

// Stored as a Common::string, not as the pointer, which is what lets hasText find it by held type.
AttributeValue::AttributeValue(const char* text) : m_value(Common::string(text)) {}

AttributeValue::AttributeValue(const AttributeValue& other) : m_value(other.m_value) {}

AttributeValue::~AttributeValue() {}

AttributeValue& AttributeValue::operator=(const AttributeValue& other) {
    if (this != &other) m_value = other.m_value;
    return *this;
}

// Without this overload a char* argument would select the template assignment, an exact match,
// ahead of the const char* form.
AttributeValue& AttributeValue::operator=(char* text) {
    m_value = text;
    return *this;
}

AttributeValue& AttributeValue::operator=(const char* text) {
    m_value = text;
    return *this;
}

AttributeValue::operator Common::string() const { return m_value.toString(); }

bool AttributeValue::operator==(const AttributeValue& other) const { return m_value == other.m_value; }

bool AttributeValue::operator!=(const AttributeValue& other) const { return !(*this == other); }

bool AttributeValue::operator==(const char* text) const { return m_value.toString() == text; }

bool AttributeValue::operator!=(const char* text) const { return !(*this == text); }

bool AttributeValue::operator==(const Common::string& text) const { return m_value.toString() == text; }

bool AttributeValue::operator!=(const Common::string& text) const { return !(*this == text); }

namespace {

// Length is checked first, so memcmp never reads past the held text: "abc" against a length of 2
// is false at once. A zero byte inside the text counts like any other.
bool sameBytes(const Common::string& held, const char* text, unsigned int length) {
    return held.size() == length && std::memcmp(held.c_str(), text, length) == 0;
}

}  // namespace

// When the value is not a string, its text form is a temporary that lasts until sameBytes returns,
// so no pointer into it may be kept.
bool AttributeValue::hasText(const char* text, unsigned int length) const {
    const Common::string* held = m_value.held<Common::string>();
    return held != nullptr ? sameBytes(*held, text, length) : sameBytes(m_value.toString(), text, length);
}

bool operator==(const Common::string& text, const AttributeValue& value) { return value == text; }

bool operator!=(const Common::string& text, const AttributeValue& value) { return value != text; }

Common::string operator+(const Common::string& text, const AttributeValue& value) {
    return text + Common::string(value);
}

bool operator==(const Common::list<AttributeValue>& left, const Common::list<AttributeValue>& right) {
    return Common::sameSequence(left, right);
}

bool operator==(const Common::map<Common::string, AttributeValue>& left,
                const Common::map<Common::string, AttributeValue>& right) {
    return Common::sameSequence(left, right);
}

}  // namespace Core
