// Controller structures are little-endian, SCSI command blocks and replies
// big-endian, whatever the host's own order.
#pragma once

#include <cstdint>
#include <cstring>

inline bool isHostLittleEndian() {
    const int one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

inline unsigned short ChangeWordOrder(unsigned short value) {
    return static_cast<unsigned short>(((value & 0x00FFu) << 8) | ((value & 0xFF00u) >> 8));
}

inline unsigned int ChangeDWordOrder(unsigned int value) {
    return ((value & 0x000000FFu) << 24) | ((value & 0x0000FF00u) << 8) | ((value & 0x00FF0000u) >> 8) |
           ((value & 0xFF000000u) >> 24);
}

inline unsigned long long ChangeQWordOrder(unsigned long long value) {
    const unsigned long long low = ChangeDWordOrder(static_cast<unsigned int>(value & 0xFFFFFFFFull));
    const unsigned long long high = ChangeDWordOrder(static_cast<unsigned int>(value >> 32));
    return (low << 32) | high;
}

template <class T>
T ChangeOrder(T value) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8,
                  "byte order of a value of 1, 2, 4 or 8 bytes");
    if constexpr (sizeof(T) == 8) {
        return static_cast<T>(ChangeQWordOrder(static_cast<unsigned long long>(value)));
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<T>(ChangeDWordOrder(static_cast<unsigned int>(value)));
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(ChangeWordOrder(static_cast<unsigned short>(value)));
    } else {
        return value;
    }
}

template <class T>
T ConvertValueToBigEndian(T value) {
    return isHostLittleEndian() ? ChangeOrder<T>(value) : value;
}

template <class T>
T ConvertBigEndianToValue(T value) {
    return ConvertValueToBigEndian<T>(value);
}

template <class T>
T ConvertValueToLittleEndian(T value) {
    return isHostLittleEndian() ? value : ChangeOrder<T>(value);
}

template <class T>
T ConvertLittleEndianToValue(T value) {
    return ConvertValueToLittleEndian<T>(value);
}

// Always moves exactly the width of T; the length is not read.
template <class T>
void ConvertValueToBigEndianByteArray(unsigned char* bytes, int /*length*/, T value) {
    const T ordered = ConvertValueToBigEndian<T>(value);
    std::memcpy(bytes, &ordered, sizeof(T));
}

// Always moves exactly the width of T; the length is not read.
template <class T>
void ConvertBigEndianByteArrayToValue(unsigned char* bytes, int /*length*/, T& value) {
    T raw;
    std::memcpy(&raw, bytes, sizeof(T));
    value = ConvertBigEndianToValue<T>(raw);
}

// Writes the low length bytes of the value, the most significant of them
// first (big-endian despite the name). Positions beyond the value's four
// bytes receive 0.
inline void ConvertValueToLittleEndianByteArray(unsigned char* bytes, int length, int value) {
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < length; ++i) {
        const int shift = 8 * (length - 1 - i);
        bytes[i] = shift < 32 ? static_cast<unsigned char>(bits >> shift) : 0;
    }
}
