// Keys of the command cache. A BMIC read is known by its opcode, detail word
// and unit; a SCSI read by its CDB with the transfer length blanked, so reads
// of different lengths share one entry.
#pragma once

#include <cstdint>

typedef uint64_t BMIC_KEY;

// Opcode in bits 0-7, detail in bits 8-39, unit in bits 40-55.
inline void MAKE_BMIC_KEY(BMIC_KEY& key, uint64_t opcode, uint64_t detail, uint64_t unit) {
    key = opcode | (detail << 8) | (unit << 40);
}
inline uint8_t GET_BMIC_COMMAND(BMIC_KEY key) { return static_cast<uint8_t>(key & 0xFF); }
inline uint32_t GET_BMIC_DETAILS(BMIC_KEY key) { return static_cast<uint32_t>((key >> 8) & 0xFFFFFFFFu); }
inline uint16_t GET_BMIC_LUN(BMIC_KEY key) { return static_cast<uint16_t>((key >> 40) & 0xFFFF); }

struct _SCSI_KEY {
    uint8_t bytes[16];
};
static_assert(sizeof(_SCSI_KEY) == 16, "SCSI key size");

constexpr unsigned kScsiKeyMaxCdbLength = sizeof(_SCSI_KEY);

// False, with the key left zero, for a CDB that does not fit the key.
bool MAKE_SCSI_KEY(_SCSI_KEY& key, const uint8_t* cdb, unsigned length);

bool operator==(const _SCSI_KEY& left, const _SCSI_KEY& right);
bool operator<(const _SCSI_KEY& left, const _SCSI_KEY& right);
