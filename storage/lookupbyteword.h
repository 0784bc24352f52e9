// A count a controller record holds in one byte, or in a 16-bit word when the byte is 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "commands/structures/controller_identity_structures.h"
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

// The configured logical drives of a controller's identify record: bConfiguredLogicalDrives, or
// wExtendedLogicalUnitCount when that byte is 0xFF.
using ConfiguredLogicalDriveCount =
    LookUpByteWord<Common::copy_ptr<_IDENTIFY_CONTROLLER>, offsetof(_IDENTIFY_CONTROLLER, bConfiguredLogicalDrives),
                   offsetof(_IDENTIFY_CONTROLLER, wExtendedLogicalUnitCount)>;
