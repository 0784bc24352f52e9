// Text forms of numbers, byte buffers, dates and addresses, and back.
// Integers of up to 32 bits are written with "%u" whatever their signedness,
// so a negative int reads as its unsigned 32-bit value; toNumber turns that
// text back into the negative int.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "common/byteorder.h"
#include "common/ctlstring.h"

namespace Common {
class DefaultAllocator;
template <class T, class Alloc>
class list;
template <class T>
class shared_ptr;
template <class A, class B>
class pair;
template <class K, class V, class Alloc>
class map;
}  // namespace Common

namespace Conversion {

namespace detail {
Common::string unsignedDecimal(std::uint32_t value);
Common::string addressHalves(std::uint64_t address);
// The byte as two upper-case hexadecimal digits, written at `out`.
void hexDigits(unsigned char byte, char* out);
void appendElement(char* buffer, const char* name, std::uint32_t value, std::size_t bufferSize);
const std::size_t unboundedBuffer = static_cast<std::size_t>(-1);

template <class T>
std::uint32_t lowWord(const T& value) {
    if constexpr (std::is_pointer<T>::value)
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
    else
        return static_cast<std::uint32_t>(value);
}
}  // namespace detail

Common::string toString(const unsigned long long& value);
Common::string toString(const double& value);
Common::string toString(const float& value);
Common::string toString(const Common::string& value);
Common::string toString(char* text);
Common::string toString(const char* text);
Common::string toString(const std::string& value);

template <class T>
Common::string toString(const T& value);
template <class T>
Common::string toString(const Common::shared_ptr<T>& pointer);
template <class A, class B>
Common::string toString(const Common::pair<A, B>& entry);
template <class K, class V>
Common::string toString(const Common::map<K, V, Common::DefaultAllocator>& entries);
template <class T>
Common::string toString(const Common::list<T, Common::DefaultAllocator>& items, const Common::string& delimiter);
template <class T>
Common::string toString(const Common::list<T, Common::DefaultAllocator>& items);

// Integers and pointers in "%u" form. 64-bit unsigned integers take the full
// decimal form, and values that convert to Common::string (attribute values)
// are their text.
template <class T>
Common::string toString(const T& value) {
    if constexpr (std::is_class<T>::value && std::is_convertible<const T&, Common::string>::value) {
        // Copy-initialised, so that only the value's own conversion applies.
        const Common::string text = value;
        return text;
    } else if constexpr (std::is_integral<T>::value && std::is_unsigned<T>::value && sizeof(T) == 8)
        return toString(static_cast<unsigned long long>(value));
    else
        return detail::unsignedDecimal(detail::lowWord(value));
}

// The held object's address: low 32 bits, a colon, high 32 bits, in hex.
template <class T>
Common::string toString(const Common::shared_ptr<T>& pointer) {
    return detail::addressHalves(
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(static_cast<const volatile void*>(pointer.get()))));
}

// "first=second".
template <class A, class B>
Common::string toString(const Common::pair<A, B>& entry) {
    return toString(entry.first) + "=" + toString(entry.second);
}

// The entries in key order, separated by single spaces.
template <class K, class V>
Common::string toString(const Common::map<K, V, Common::DefaultAllocator>& entries) {
    Common::string result;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it != entries.begin()) result += " ";
        result += toString(*it);
    }
    return result;
}

template <class T>
Common::string toString(const Common::list<T, Common::DefaultAllocator>& items, const Common::string& delimiter) {
    Common::string result;
    bool first = true;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (!first) result += delimiter;
        result += toString(*it);
        first = false;
    }
    return result;
}

template <class T>
Common::string toString(const Common::list<T, Common::DefaultAllocator>& items) {
    return toString(items, Common::string(" "));
}

void toNumber(double& out, const Common::string& text);
void toNumber(float& out, const Common::string& text);

// Decimal text after optional white space and sign; wraps modulo the width
// of T and ignores anything after the digits.
template <class T>
void toNumber(T& out, const Common::string& text) {
    static_assert(std::is_integral<T>::value, "integer target");
    using Unsigned = typename std::make_unsigned<T>::type;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.c_str());
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    Unsigned value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = static_cast<Unsigned>(value * 10u + static_cast<Unsigned>(*p - '0'));
    if (negative) value = static_cast<Unsigned>(0u - value);
    out = static_cast<T>(value);
}

template <class T>
T toNumber(const Common::string& text) {
    T out{};
    toNumber(out, text);
    return out;
}

int hexStringToInt(const Common::string& text);
int xtoi(const Common::string& text, unsigned int& out);
Common::string stringToArray(const Common::string& text);

template <class T>
void stringToArray(const Common::string& text, T* bytes, unsigned int room) {
    const unsigned int pairs = text.size() / 2;
    for (unsigned int i = 0; i < pairs && i < room; ++i)
        bytes[i] = static_cast<T>(hexStringToInt(text.substr(2 * i, 2)));
}

namespace detail {
// The value's bytes as upper-case hexadecimal digits, most significant first, written at `out`
// (two digits a byte, no terminator).
template <class T>
void hexInto(const T& value, char* out) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    const bool little = isHostLittleEndian();
    for (std::size_t counter = sizeof(T), at = 0; counter >= 1; --counter, at += 2)
        hexDigits(bytes[little ? counter - 1 : sizeof(T) - counter], out + at);
}
}  // namespace detail

// The value's bytes in upper-case hex, most significant first.
template <class T>
Common::string hexToString(const T& value) {
    char text[2 * sizeof(T)];
    detail::hexInto(value, text);
    return Common::string(text, 2 * sizeof(T));
}

// The text is gathered first and made into a string once.
template <class T>
Common::string arrayToString(const T* items, int count, const Common::string& delimiter) {
    std::string result;
    for (int i = 0; i < count; ++i) {
        if (i > 0) result.append(delimiter.c_str(), delimiter.size());
        char text[2 * sizeof(T)];
        detail::hexInto(items[i], text);
        result.append(text, sizeof(text));
    }
    return Common::string(result.data(), static_cast<unsigned int>(result.size()));
}

Common::string dateToString(const unsigned char* bytes);
Common::string dateToString(unsigned int date);
Common::string timeToString(const unsigned char* bytes);
Common::string toIpV4String(const unsigned char* bytes);
Common::string toIpV4String(unsigned int address);
bool ipToNumber(unsigned char* bytes, const Common::string& text);
Common::string MacToString(const unsigned char* bytes);
unsigned char clampPercentage(const unsigned char& value);
unsigned int leastCommonMultiple(const unsigned int& a, const unsigned int& b);
int stringToIndex(const char** begin, const char** end, const char* text);

// Appends "<name>0x..</name>" to the NUL-terminated text in the buffer, which
// must have room for it.
template <class T>
void AddElement(char* buffer, const char* name, T value) {
    detail::appendElement(buffer, name, detail::lowWord(value), detail::unboundedBuffer);
}

// The same within a buffer of bufferSize bytes: the element is cut to fit
// and the text stays NUL-terminated.
template <class T>
void AddElement(char* buffer, const char* name, T value, std::size_t bufferSize) {
    detail::appendElement(buffer, name, detail::lowWord(value), bufferSize);
}

}  // namespace Conversion
