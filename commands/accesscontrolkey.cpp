/*
 * Supplies the key and byte layouts that access-control commands send, and checks the reports that
 * come back. The key is settled once and then shared; putKey lays a key out as eight bytes for
 * both the CDB and the parameter header. exchangeReport sends a request its caller has already
 * described and turns down an answer that ends early.
 */
#include "commands/accesscontrolkey.h"

#include "commands/reply_checks.h"
#include "commands/scsicommand.h"
#include "common/byteorder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const char kDefaultAccessKey[] = "KDXSSPKY";
const char kAccessKeySetting[] = "KDX_SSP_ACCESS_KEY";

bool isAccessKey(const Common::string& key) {
    // PROBE_KEY has the right form too, so it is refused by name to keep it distinct from the
    // access key.
    if (key.size() != AccessControl::KEY_LENGTH || key == AccessControl::PROBE_KEY) return false;
    for (unsigned int i = 0; i < key.size(); ++i)
        if (key[i] < 'A' || key[i] > 'Z') return false;
    return true;
}

}  // namespace

const Common::string& AccessControl::sspAccessKey() {
    // Settled on the first call, so a later change of the environment has no effect.
    static const Common::string key = [] {
        const char* setting = std::getenv(kAccessKeySetting);
        return setting != nullptr && isAccessKey(setting) ? Common::string(setting) : Common::string(kDefaultAccessKey);
    }();
    return key;
}

void AccessControl::putKey(uint8_t* eightBytes, const Common::string& key) {
    std::memset(eightBytes, 0, KEY_LENGTH);
    std::memcpy(eightBytes, key.c_str(), std::min(key.size(), KEY_LENGTH));
}

void AccessControl::buildCdb(uint8_t (&cdb)[CDB_LENGTH], uint8_t opcode, uint8_t serviceAction,
                             const Common::string* key, uint32_t length) {
    std::memset(cdb, 0, sizeof(cdb));
    cdb[0] = opcode;
    cdb[1] = serviceAction & 0x1F;
    if (key) putKey(&cdb[2], *key);
    ConvertValueToBigEndianByteArray<uint32_t>(&cdb[10], 4, length);
}

void AccessControl::putParameterHeader(uint8_t* data, const Common::string& key, const Common::string& newKey,
                                       uint32_t generation) {
    putKey(&data[4], key);
    putKey(&data[12], newKey);
    ConvertValueToBigEndianByteArray<uint32_t>(&data[24], 4, generation);
}

uint32_t AccessControl::bigEndian32(const uint8_t* bytes) {
    uint32_t value = 0;
    ConvertBigEndianByteArrayToValue<uint32_t>(const_cast<uint8_t*>(bytes), 4, value);
    return value;
}

bool AccessControl::exchangeReport(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    ReplyChecks::markAnswer(request.buffer, request.bufferLength);
    if (!ScsiCommand::exchange(device, request)) return false;
    const uint8_t* answer = static_cast<const uint8_t*>(request.buffer);
    // Added in 64 bits, because a length near the 32-bit maximum would wrap to a tiny one.
    const uint64_t stated = request.bufferLength < 4 ? 0 : uint64_t(bigEndian32(answer)) + 4;
    // A length field of 24 states 28 bytes, cut to 20 in a 20-byte buffer; a field of 0 states 4,
    // raised to the 8-byte header.
    const uint64_t end = std::min<uint64_t>(std::max<uint64_t>(stated, ANSWER_HEADER_LENGTH), request.bufferLength);
    if (ReplyChecks::answerStoppedShort(request.buffer, request.bufferLength, static_cast<uint32_t>(end)))
        return ScsiCommand::unsoundAnswer(device, request);
    return true;
}
