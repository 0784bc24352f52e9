// Text fields of the structures the simulated devices answer with: cut to the
// field's width and padded with zeros or, where the format says, spaces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace Sim {

inline void copyText(void* field, size_t width, const std::string& text, char pad = '\0') {
    std::memset(field, pad, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

}  // namespace Sim
