// Text fields of the structures the simulated devices answer with: cut to the
// field's width and padded with zeros or, where the format says, spaces; bytes as hex text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Sim {

inline void copyText(void* field, size_t width, const std::string& text, char pad = '\0') {
    std::memset(field, pad, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Two upper-case hexadecimal digits a byte, first byte first.
inline std::string hexOf(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

}  // namespace Sim
