// Building the record a controller answers a read with: the fixed structure, followed by the
// extended areas that controllers above 32 logical or 128 physical drives keep past it, with
// the structure's length fields telling where they are.
#pragma once

#include "sim/base/fixed_forms.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Sim {

inline void setBit(uint8_t* map, int64_t bit) { map[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8)); }

template <class T>
void putLittleEndian(uint8_t* at, T value) {
    for (size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

template <class S>
class ReplyRecord {
public:
    explicit ReplyRecord(std::vector<uint8_t>& bytes) : m_bytes(bytes) { m_bytes.assign(sizeof(S), 0); }

    S& head() { return m_head; }

    // Appends a zeroed area past everything so far; returns its offset.
    uint32_t append(size_t length) {
        const auto offset = static_cast<uint32_t>(m_bytes.size());
        m_bytes.resize(offset + length, 0);
        return offset;
    }
    uint8_t* at(uint32_t offset) { return m_bytes.data() + offset; }
    uint32_t total() const { return static_cast<uint32_t>(m_bytes.size()); }

    void finish() { std::memcpy(m_bytes.data(), &m_head, sizeof(S)); }

private:
    std::vector<uint8_t>& m_bytes;
    S m_head{};
};

inline size_t physicalMapBytes(const ControllerRow& c) { return (c.maxPhysical + 7u) / 8u; }
inline size_t logicalMapBytes(const ControllerRow& c) { return (c.maxLogical + 7u) / 8u; }

// One physical drive map in the form the controller uses: the big map up to 128 drives, else an
// extended map located by its offset field. Returns the 32-drive form, which the fixed layout
// keeps beside the big map (0 in the extended layout).
template <class S, class Offset>
uint32_t writeDriveMap(ReplyRecord<S>& reply, const ControllerRow& c, uint8_t* bigMap, Offset& offsetField,
                       const std::vector<int64_t>& drives) {
    if (c.extendedPhysical()) {
        offsetField = static_cast<Offset>(reply.append(physicalMapBytes(c)));
        for (int64_t d : drives) setBit(reply.at(static_cast<uint32_t>(offsetField)), d);
        return 0;
    }
    uint32_t small = 0;
    for (int64_t d : drives) {
        setBit(bigMap, d);
        if (d < kOldestFormDrives) small |= 1u << d;
    }
    return small;
}

// A logical-drive map: 32 bits in place up to 32 logical drives, else an extended map.
template <class S, class Offset>
uint32_t writeLogicalDriveMap(ReplyRecord<S>& reply, const ControllerRow& c, Offset& offsetField,
                              const std::vector<int64_t>& numbers) {
    uint32_t small = 0;
    if (c.extendedLogical()) {
        offsetField = static_cast<Offset>(reply.append(logicalMapBytes(c)));
        for (int64_t n : numbers) setBit(reply.at(static_cast<uint32_t>(offsetField)), n);
        return 0;
    }
    for (int64_t n : numbers) small |= 1u << n;
    return small;
}

}  // namespace Sim
