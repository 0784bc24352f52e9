// Little-endian fields of controller buffers read and written by offset,
// only where the buffer reaches: a field past the end is neither read nor
// written, and the call says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace BoundedWireFields {

inline bool reaches(uint32_t length, uint32_t offset, uint32_t width) {
    return static_cast<uint64_t>(offset) + width <= length;
}

template <class T>
bool load(const void* bytes, uint32_t length, uint32_t offset, T& value) {
    if (!bytes || !reaches(length, offset, sizeof(T))) return false;
    const uint8_t* p = static_cast<const uint8_t*>(bytes) + offset;
    uint64_t assembled = 0;
    for (size_t i = 0; i < sizeof(T); ++i) assembled |= static_cast<uint64_t>(p[i]) << (8 * i);
    value = static_cast<T>(assembled);
    return true;
}

template <class T>
bool store(void* bytes, uint32_t length, uint32_t offset, T value) {
    if (!bytes || !reaches(length, offset, sizeof(T))) return false;
    uint8_t* p = static_cast<uint8_t*>(bytes) + offset;
    const uint64_t wide = static_cast<uint64_t>(value);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(wide >> (8 * i));
    return true;
}

// Copies count bytes between two buffers when both reach far enough.
inline bool copy(void* to, uint32_t toLength, uint32_t toOffset, const void* from, uint32_t fromLength,
                 uint32_t fromOffset, uint32_t count) {
    if (!to || !from || !reaches(toLength, toOffset, count) || !reaches(fromLength, fromOffset, count)) return false;
    std::memmove(static_cast<uint8_t*>(to) + toOffset, static_cast<const uint8_t*>(from) + fromOffset, count);
    return true;
}

}  // namespace BoundedWireFields

// Offset and end of a wire-structure member, for the bounded accessors.
#define WIRE_OFFSET(STRUCTURE, MEMBER) static_cast<uint32_t>(offsetof(STRUCTURE, MEMBER))
#define WIRE_END(STRUCTURE, MEMBER) \
    static_cast<uint32_t>(offsetof(STRUCTURE, MEMBER) + sizeof(static_cast<STRUCTURE*>(nullptr)->MEMBER))
