// Access lists of the second generation as a box answers them: the list header and its entries,
// each with its identifier and one descriptor per logical drive.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/commands/scripted_scsi_device.h"

namespace SSP2Bytes {

// An answer entry: kind (1 grants every logical drive), identifier type, protocol, the first byte
// of the identifier (the rest counts up from it), and one descriptor per drive.
inline std::vector<uint8_t> answerEntry(uint8_t kind, uint8_t type, uint8_t protocol, uint8_t idByte,
                                        const std::vector<uint16_t>& drives) {
    std::vector<uint8_t> entry(32 + 20 * drives.size(), 0);
    entry[0] = kind;
    entry[2] = static_cast<uint8_t>((28 + 20 * drives.size()) >> 8);
    entry[3] = static_cast<uint8_t>(28 + 20 * drives.size());
    entry[5] = type;
    entry[7] = 24;
    entry[8] = protocol;
    const size_t at = type != 1 ? 8 : protocol == 6 ? 12 : 16;
    for (size_t i = 0; i < (type == 1 ? 8u : 16u); ++i) entry[at + i] = static_cast<uint8_t>(idByte + i);
    for (size_t i = 0; i < drives.size(); ++i) {
        entry[32 + 20 * i + 4] = static_cast<uint8_t>(0x40 | (drives[i] >> 8));
        entry[32 + 20 * i + 5] = static_cast<uint8_t>(drives[i]);
    }
    return entry;
}

inline std::vector<uint8_t> accessList(uint32_t generation, const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> list(8, 0);
    for (const auto& e : entries)
        for (uint8_t byte : e) list.push_back(byte);
    putBigEndian32(list, 0, static_cast<uint32_t>(list.size() - 4));
    putBigEndian32(list, 4, generation);
    return list;
}

}  // namespace SSP2Bytes
