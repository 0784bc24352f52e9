/*
 * Picks the sense key, ASC and ASCQ out of a sense buffer, choosing the byte positions by the
 * response code in its first byte and reading them through a bounds check.
 */
#include "commands/sensedata.h"

namespace SenseData {

namespace {

unsigned char byteAt(const unsigned char* sense, unsigned int length, unsigned int index) {
    return index < length ? sense[index] : 0;
}

bool isDescriptorFormat(unsigned char responseCode) {
    // The top bit is not part of the response code: 0xF2 is taken as 0x72.
    const unsigned char code = responseCode & 0x7F;
    return code == 0x72 || code == 0x73;
}

}  // namespace

SenseCodes decodeSense(const unsigned char* sense, unsigned int length) {
    if (sense == nullptr || length < 2) return SenseCodes{0, 0, 0};
    if (isDescriptorFormat(sense[0])) {
        return SenseCodes{static_cast<unsigned char>(byteAt(sense, length, 1) & 0x0F), byteAt(sense, length, 2),
                          byteAt(sense, length, 3)};
    }
    return SenseCodes{static_cast<unsigned char>(byteAt(sense, length, 2) & 0x0F), byteAt(sense, length, 12),
                      byteAt(sense, length, 13)};
}

}  // namespace SenseData
