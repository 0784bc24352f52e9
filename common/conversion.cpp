/*
 * Turns numbers, dates, addresses and raw bytes into text and parses some of those forms back.
 * Most of the text output runs through one printf-style helper that grows its buffer when needed,
 * while whole numbers are written digit by digit without it. Failure is reported differently from
 * call to call: xtoi returns a code, ipToNumber a bool, leastCommonMultiple a 0 and stringToIndex
 * the entry count. The plain hexadecimal and floating-point parsers report no error, so their
 * callers must check the text beforehand.
 */
#include "common/conversion.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Conversion {

namespace {

Common::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

Common::string formatted(const char* format, ...) {
    char local[64];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass over the same arguments needs its own
    // copy, which is released on every return path.
    va_copy(again, args);
    const int length = std::vsnprintf(local, sizeof(local), format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return Common::string();
    }
    // The length excludes the terminator, so up to 63 characters fit in the local buffer. Longer
    // results, such as a very large double under "%f", are formatted again at their exact size.
    if (static_cast<std::size_t>(length) < sizeof(local)) {
        va_end(again);
        return Common::string(local, static_cast<unsigned int>(length));
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    return Common::string(text.data(), static_cast<unsigned int>(length));
}

int hexDigitValue(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Either case works: 'A' is 65 - 55 = 10 and 'f' is raised to 'F', 70 - 55 = 15. Nothing is
    // refused, so 'G' gives 16.
    if (std::isalpha(byte)) return std::toupper(byte) - 55;
    return c - 48;
}

}  // namespace

namespace detail {

// The same digits as "%u", without the cost of formatting.
Common::string unsignedDecimal(std::uint32_t value) { return toString(static_cast<unsigned long long>(value)); }

Common::string addressHalves(std::uint64_t address) {
    // The low half comes first and neither half is zero-padded: 0x100000002 gives "2:1".
    return formatted("%x:%x", static_cast<unsigned int>(address & 0xFFFFFFFFu),
                     static_cast<unsigned int>(address >> 32));
}

void hexDigits(unsigned char byte, char* out) {
    static const char digits[] = "0123456789ABCDEF";
    out[0] = digits[byte >> 4];
    out[1] = digits[byte & 0x0F];
}

void appendElement(char* buffer, const char* name, std::uint32_t value, std::size_t bufferSize) {
    const Common::string element = formatted("<%s>0x%x</%s>", name, static_cast<unsigned int>(value), name);
    const std::size_t used = std::strlen(buffer);
    std::size_t count = element.size();
    if (bufferSize != unboundedBuffer) {
        // Leaves the text as it is when no character fits beside the terminator. This also keeps
        // the subtraction below from wrapping: with 16 bytes and 10 used, at most 5 characters are
        // copied and the terminator lands at index 15.
        if (used + 1 >= bufferSize) return;
        if (count > bufferSize - used - 1) count = bufferSize - used - 1;
    }
    std::memcpy(buffer + used, element.c_str(), count);
    buffer[used + count] = '\0';
}

}  // namespace detail

Common::string toString(const unsigned long long& value) {
    // The largest 64-bit value has 20 decimal digits, and one more place holds the terminator.
    char digits[21];
    char* p = digits + sizeof(digits);
    *--p = '\0';
    unsigned long long rest = value;
    // Digits come out lowest first, so they are written from the end backwards. The body runs once
    // even for 0, which gives "0".
    do {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    return Common::string(p);
}

Common::string toString(const double& value) { return formatted("%f", value); }

Common::string toString(const float& value) { return formatted("%f", static_cast<double>(value)); }

Common::string toString(const Common::string& value) { return value; }

Common::string toString(char* text) { return Common::string(text); }

Common::string toString(const char* text) { return Common::string(text); }

Common::string toString(const std::string& value) {
    return Common::string(value.data(), static_cast<unsigned int>(value.size()));
}

// atof gives 0 for text without a leading number, so such text cannot be told apart from a real
// zero.
void toNumber(double& out, const Common::string& text) { out = std::atof(text.c_str()); }

void toNumber(float& out, const Common::string& text) { out = static_cast<float>(std::atof(text.c_str())); }

// Reads just the first two characters, high digit first: "1F" gives 1 * 16 + 15 = 31. The mask
// keeps the result within 0 to 255 whatever the characters are.
int hexStringToInt(const Common::string& text) {
    const int low = hexDigitValue(text[1]);
    const int high = hexDigitValue(text[0]);
    return static_cast<int>(static_cast<unsigned int>(high * 16 + low) & 0xFFu);
}

// Returns 0 on success, 1 for empty text, 2 for more than eight characters and 4 for a character
// that is not a hexadecimal digit, which includes the x of a "0x" prefix. With 1 and 2 out is
// untouched; with 4 it holds the sum of the digits to the right of the bad one.
int xtoi(const Common::string& text, unsigned int& out) {
    const std::size_t length = std::strlen(text.c_str());
    if (length == 0) return 1;
    if (length > 8) return 2;
    out = 0;
    unsigned int multiplier = 1;
    // Runs from the last digit to the first: "1F" adds 15 * 1, then 1 * 16. Eight digits at most
    // keep the sum within 32 bits.
    for (std::size_t i = length; i-- > 0;) {
        const unsigned char c = static_cast<unsigned char>(text[static_cast<unsigned int>(i)]);
        if (!std::isxdigit(c)) return 4;
        const unsigned int digit = std::isdigit(c) ? c - '0' : static_cast<unsigned int>(std::tolower(c) - 'a' + 10);
        out += digit * multiplier;
        multiplier *= 16;
    }
    return 0;
}

Common::string stringToArray(const Common::string& text) {
    std::vector<char> bytes;
    for (unsigned int pos = 0; pos < text.size(); pos += 2)
        bytes.push_back(static_cast<char>(hexStringToInt(text.substr(pos, 2))));
    return Common::string(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Expects four binary bytes, with the year in the first two, high byte first: 07 E4 03 05 gives
// "2020-03-05".
Common::string dateToString(const unsigned char* bytes) {
    const unsigned int year = (static_cast<unsigned int>(bytes[0]) << 8) | bytes[1];
    return formatted("%u-%02u-%02u", year, static_cast<unsigned int>(bytes[2]), static_cast<unsigned int>(bytes[3]));
}

Common::string dateToString(unsigned int date) {
    // Puts the most significant byte first on any host, so 0x07E40305 reads as the same four bytes
    // the other overload expects.
    const unsigned int ordered = ConvertValueToBigEndian<unsigned int>(date);
    unsigned char bytes[4];
    std::memcpy(bytes, &ordered, sizeof(bytes));
    return dateToString(bytes);
}

Common::string timeToString(const unsigned char*) { return Common::string("0:0:0"); }

Common::string toIpV4String(const unsigned char* bytes) {
    return formatted("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

Common::string toIpV4String(unsigned int address) {
    unsigned char bytes[4];
    // The bytes are taken as they lie in memory, without reordering, so the value must already
    // hold the first number at its lowest address.
    std::memcpy(bytes, &address, sizeof(bytes));
    return toIpV4String(bytes);
}

// Reads "%d.%d.%d.%d"; numbers too large for an int are out of range rather
// than undefined.
bool ipToNumber(unsigned char* bytes, const Common::string& text) {
    const char* p = text.c_str();
    bool inRange = true;
    int read = 0;
    for (; read < 4; ++read) {
        if (read > 0) {
            if (*p != '.') break;
            ++p;
        }
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an older error would
        // otherwise count against this number.
        errno = 0;
        const long number = std::strtol(p, &end, 10);
        if (end == p) break;
        // Stored before the range is checked, so the buffer may be partly overwritten when the
        // result is false: 300 is stored as 44.
        bytes[read] = static_cast<unsigned char>(number);
        if (errno == ERANGE || number < 0 || number > 255) inRange = false;
        p = end;
    }
    // Text after the fourth number is not looked at.
    return read == 4 && inRange;
}

Common::string MacToString(const unsigned char* bytes) {
    return formatted("%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
}

// Rounds to the nearest multiple of 5: 12 gives 10 and 13 gives 15. Values above 100 are rounded,
// not cut, and 253 and 254 reach 255, which still fits.
unsigned char clampPercentage(const unsigned char& value) {
    switch (value % 5) {
        case 1:
            return static_cast<unsigned char>(value - 1);
        case 2:
            return static_cast<unsigned char>(value - 2);
        case 3:
            return static_cast<unsigned char>(value + 2);
        case 4:
            return static_cast<unsigned char>(value + 1);
        default:
            return value;
    }
}

// 0 when an argument is 0 or the multiple does not fit in 32 bits.
unsigned int leastCommonMultiple(const unsigned int& a, const unsigned int& b) {
    if (a == 0 || b == 0) return 0;
    unsigned int x = a;
    unsigned int y = b;
    // Euclid's algorithm leaves the greatest common divisor in x. For 4 and 6 that is 2, so the
    // multiple is 4 / 2 * 6 = 12.
    while (y != 0) {
        const unsigned int r = x % y;
        x = y;
        y = r;
    }
    // The product of two 32-bit values fits in 64 bits, so the overflow test below sees the true
    // multiple.
    const std::uint64_t multiple = static_cast<std::uint64_t>(a / x) * b;
    return multiple > 0xFFFFFFFFull ? 0 : static_cast<unsigned int>(multiple);
}

// Gives the position of the first exact match, case included. Without a match the result is the
// number of entries, which callers must test before using it as an index.
int stringToIndex(const char** begin, const char** end, const char* text) {
    int index = 0;
    for (const char** entry = begin; entry != end; ++entry, ++index) {
        if (std::strcmp(*entry, text) == 0) break;
    }
    return index;
}

}  // namespace Conversion
