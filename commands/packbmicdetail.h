// Builds a controller command's 32-bit detail word from four bytes, the first one most significant.
#pragma once

inline unsigned int PACK_BMIC_DETAIL(unsigned char first, unsigned char second, unsigned char third,
                                     unsigned char fourth) {
    return (static_cast<unsigned int>(first) << 24) | (static_cast<unsigned int>(second) << 16) |
           (static_cast<unsigned int>(third) << 8) | static_cast<unsigned int>(fourth);
}
