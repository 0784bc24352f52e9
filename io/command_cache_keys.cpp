/*
 * Turns a SCSI CDB into a fixed-size, zero-padded key that can be compared and ordered bytewise.
 * The bytes holding the transfer or allocation length are blanked, so the same command asked with
 * different lengths maps to one key.
 */
#include "io/internal/command_cache_keys.h"

#include <cstring>

namespace {

void blank(_SCSI_KEY& key, unsigned first, unsigned last) {
    for (unsigned i = first; i <= last; ++i) key.bytes[i] = 0;
}

}  // namespace

// Returns false with the key all zero when the CDB is too long, so a caller must check before
// using it. Two 6-byte CDBs that differ only in byte 4, say 36 and 96, give equal keys.
bool MAKE_SCSI_KEY(_SCSI_KEY& key, const uint8_t* cdb, unsigned length) {
    std::memset(key.bytes, 0, sizeof(key.bytes));
    if (length > kScsiKeyMaxCdbLength) return false;
    if (length) std::memcpy(key.bytes, cdb, length);
    switch (length) {
        case 6:
            blank(key, 4, 4);
            break;
        case 10:
            blank(key, 7, 8);
            break;
        case 12:
            blank(key, 6, 9);
            break;
        case 16:
            blank(key, 10, 13);
            break;
        default:
            break;
    }
    return true;
}

bool operator==(const _SCSI_KEY& left, const _SCSI_KEY& right) {
    return std::memcmp(left.bytes, right.bytes, sizeof(left.bytes)) == 0;
}

bool operator<(const _SCSI_KEY& left, const _SCSI_KEY& right) {
    return std::memcmp(left.bytes, right.bytes, sizeof(left.bytes)) < 0;
}
