// The 8-byte address of a device behind a controller, as the physical LUN report gives it and
// as a pass-through request names it: box and bay in bytes 1 and 2, the device number in bytes 6
// and 7 (byte 7 holds the high byte plus one in its low six bits).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Sim {

using LunAddress = std::array<uint8_t, 8>;

inline LunAddress lunAddress(int64_t box, int64_t bay, int64_t number) {
    LunAddress lun{};
    lun[1] = static_cast<uint8_t>(box);
    lun[2] = static_cast<uint8_t>(bay);
    lun[6] = static_cast<uint8_t>(number);
    lun[7] = static_cast<uint8_t>(((number >> 8) + 1) & 0x3F);
    return lun;
}

// The device number an address names; nothing for an address no report gives.
inline std::optional<int64_t> deviceNumberAt(const LunAddress& lun) {
    if ((lun[3] & 0x3F) != 0 || (lun[7] & 0x3F) == 0) return std::nullopt;
    return (int64_t{lun[7] & 0x3F} - 1) * 256 + lun[6];
}

}  // namespace Sim
