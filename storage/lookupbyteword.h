// A count a controller record holds in one byte, or in a 16-bit word when the byte is 0xFF.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/ctlcopyptr.h"

// Record is a Common::copy_ptr to a controller structure; ByteOffset and WordOffset are byte
// offsets inside it. The byte gives the value unless it is 0xFF, which sends the reader to the
// word (a controller with more units than a byte counts).
template <class Record, unsigned int ByteOffset, unsigned int WordOffset>
class LookUpByteWord {
public:
    explicit LookUpByteWord(const Record& record) : m_value(0) { *this = record; }

    LookUpByteWord& operator=(const Record& record) {
        static_assert(WordOffset + 2 <= sizeof(*record.get()), "word inside the record");
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record.get());
        m_value = bytes[ByteOffset];
        if (m_value == 0xFF) std::memcpy(&m_value, bytes + WordOffset, sizeof(m_value));
        return *this;
    }

    operator unsigned short() const { return m_value; }

private:
    uint16_t m_value;
};
