// Common::bitset: a fixed number of bits laid out in byte-buffer order.
#pragma once

namespace Common {

// N bits in N/8 bytes, read in buffer order: bit i is bit (i mod 8), from the
// least significant, of byte i/8, so a byte buffer copied in reads bit for bit.
template <unsigned int N>
class bitset {
public:
    bitset() { reset(); }

    // Copies at most N/8 bytes; a shorter buffer leaves the rest 0.
    bitset(const unsigned char* bytes, const unsigned int& count) {
        reset();
        for (unsigned int i = 0; i < count && i < ByteCount; ++i) m_bytes[i] = bytes[i];
    }

    // The value's bytes in little-endian order; bits above N are dropped.
    bitset(const unsigned int& value) {
        reset();
        for (unsigned int i = 0; i < sizeof(value) && i < ByteCount; ++i)
            m_bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    }

    bitset& reset() {
        for (unsigned int i = 0; i < ByteCount; ++i) m_bytes[i] = 0;
        return *this;
    }

    bool test(const unsigned int& position) const {
        if (position >= N) return false;
        return (m_bytes[position / 8] >> (position % 8)) & 1u;
    }

    unsigned int size() const { return N; }

    unsigned int count() const {
        unsigned int set = 0;
        for (unsigned int i = 0; i < N; ++i) set += test(i) ? 1u : 0u;
        return set;
    }

    bitset& operator|=(const bitset& other) {
        for (unsigned int i = 0; i < ByteCount; ++i) m_bytes[i] |= other.m_bytes[i];
        return *this;
    }

private:
    static constexpr unsigned int ByteCount = N / 8;
    static_assert(N % 8 == 0 && N > 0, "a bitset holds whole bytes");

    unsigned char m_bytes[ByteCount];
};

}  // namespace Common
