/*
 * Sends a firmware image to an enclosure processor as one or more WRITE BUFFER commands. The flash
 * type chosen at construction decides both the mode byte and how the image is cut: whole, in fixed
 * chunks or at S-record boundaries. The protected sendCommand picks the cutting method, and each
 * piece then goes through the public sendCommand, which builds the CDB and retries on Unit
 * Attention and Task Set Full. Pieces go out in image order, and the first one that fails ends the
 * download, with its sense bytes kept for addtionalStatus.
 */
#include "commands/flashsepfirmware.h"

#include "commands/scsipause.h"
#include "common/byteorder.h"
#include "common/clog.h"

namespace {

const uint8_t kWriteBuffer = 0x3B;
const uint8_t kModeSave = 0x05;
const uint8_t kModeSaveWithOffsets = 0x07;
const uint8_t kModeDeferActivate = 0x0E;
const uint8_t kModeActivateDeferred = 0x0F;
const uint8_t kSenseUnitAttention = 6;
const uint8_t kTaskSetFull = 0x28;
// The largest value that the three length bytes of the CDB can hold.
const uint32_t kLargestChunk = 0xFFFFFF;

uint8_t modeOf(FlashSEPFirmware::EnFlashType type) {
    switch (type) {
        case FlashSEPFirmware::SAVE_WHOLE:
            return kModeSave;
        case FlashSEPFirmware::SAVE_IN_CHUNKS:
        case FlashSEPFirmware::SAVE_RECORDS:
            return kModeSaveWithOffsets;
        case FlashSEPFirmware::DEFER_RECORDS:
        case FlashSEPFirmware::DEFER_IN_CHUNKS_AT_OFFSETS:
            return kModeDeferActivate;
        case FlashSEPFirmware::ACTIVATE_DEFERRED:
            return kModeActivateDeferred;
    }
    // Reached only by a value outside the enumeration, since each named type returns above.
    return 0;
}

// Big-endian, as SCSI wants it: 4096 is 0x001000 and becomes 00 10 00.
void put24(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 16);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value);
}

bool isLineEnd(unsigned char c) { return c == '\r' || c == '\n'; }

int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Length of the S-record at `at`, or 0 when no whole record starts there.
uint32_t recordLength(const unsigned char* text, uint32_t at, uint32_t end) {
    // Callers pass `at` below `end`, so the first byte can be read. Four characters are needed to
    // reach the count: the S, the type and two hex digits.
    if (text[at] != 'S' || end - at < 4) return 0;
    const int high = hexDigit(text[at + 2]);
    const int low = hexDigit(text[at + 3]);
    if (high < 0 || low < 0) return 0;
    // The count gives the bytes that follow it, at two characters each. A record starting S113 has
    // a count of 0x13 = 19 and is 4 + 38 = 42 characters long.
    const uint32_t length = 4 + 2 * static_cast<uint32_t>(high * 16 + low);
    return length <= end - at ? length : 0;
}

}  // namespace

// The image is not copied, so it must outlive this object's commands; the caller keeps ownership.
FlashSEPFirmware::FlashSEPFirmware(FlashSEPFirmware::EnFlashType const& type, unsigned char* image,
                                   unsigned int const& length)
    : m_eType(type), m_pImage(image), m_dwLength(length), m_dwAdditionalStatus(0) {}

uint32_t FlashSEPFirmware::addtionalStatus() const { return m_dwAdditionalStatus; }

bool FlashSEPFirmware::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request, unsigned char* chunk,
                                   const unsigned int& length) {
    const uint32_t sent = length > kLargestChunk ? kLargestChunk : length;
    uint8_t cdb[10] = {kWriteBuffer, modeOf(m_eType)};
    // The offset is the distance from the image start, so `chunk` must point into the image. The
    // other types leave these bytes zero.
    if (m_eType == DEFER_IN_CHUNKS_AT_OFFSETS) put24(&cdb[3], static_cast<uint32_t>(chunk - m_pImage));
    put24(&cdb[6], sent);
    // An empty piece, as when activating deferred microcode without an image, goes out as a
    // command without a data phase.
    request.transferType = sent == 0 ? NO_DATA : DATA_TO_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = sent == 0 ? nullptr : chunk;
    request.bufferLength = sent;

    Common::Logger logger;
    // Both counters start afresh for each piece, so a long download does not use up its retries.
    uint8_t unitAttentions = 0;
    unsigned int queueFulls = 0;
    while (true) {
        if (exchange(device, request)) return true;
        const uint8_t senseKey = request.sense ? request.sense[2] & 0x0F : 0;
        if (senseKey == kSenseUnitAttention) {
            ++unitAttentions;
            logger.Log("Unit Attention %d Retrying Command\n", unitAttentions);
            // Ten Unit Attentions are retried at once, without a pause; the eleventh ends the
            // attempt.
            if (unitAttentions > MOST_UNIT_ATTENTIONS) break;
        } else if (request.scsiStatus == kTaskSetFull) {
            ++queueFulls;
            logger.Log("Queue Full %d Retrying Command\n", queueFulls);
            // 12,000 pauses of 50 ms let a busy device hold up one piece for about ten minutes
            // before it counts as failed.
            if (queueFulls > MOST_QUEUE_FULLS) break;
            ScsiPause::pause(QUEUE_FULL_PAUSE_MS);
        } else {
            break;
        }
    }
    // Runs on failure only, so a later success leaves the earlier status standing.
    if (request.sense) ConvertBigEndianByteArrayToValue<uint32_t>(&request.sense[3], 4, m_dwAdditionalStatus);
    return false;
}

bool FlashSEPFirmware::sendInChunks(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    uint32_t at = 0;
    // `at` never passes the length, so the unsigned difference cannot wrap. An image of 10,000
    // bytes goes out as 4096, 4096 and 1808.
    while (m_dwLength - at >= CHUNK_LENGTH) {
        if (!sendCommand(device, request, m_pImage + at, CHUNK_LENGTH)) return false;
        at += CHUNK_LENGTH;
    }
    // An exact multiple of the chunk length has no tail. Without this return an empty command
    // would follow the last chunk; an empty image sends nothing and succeeds.
    if (at == m_dwLength) return true;
    const unsigned int rest = m_dwLength - at;
    return sendCommand(device, request, m_pImage + at, rest);
}

bool FlashSEPFirmware::sendRecords(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    uint32_t at = 0;
    // Steps over one leading line end, CR LF or a single character; these bytes are not sent.
    for (int skipped = 0; skipped < 2 && at < m_dwLength && isLineEnd(m_pImage[at]); ++skipped) ++at;
    while (at < m_dwLength) {
        const uint32_t start = at;
        // The limit is tested before a record is added, so a chunk ends on a record boundary and
        // may run past 11,264 bytes by up to one record and its line end.
        while (at < m_dwLength && at - start < RECORD_CHUNK_LENGTH) {
            const uint32_t length = recordLength(m_pImage, at, m_dwLength);
            // Text that is not a whole record ends the download; what was gathered is not sent.
            if (length == 0) return false;
            at += length;
            // Line ends stay in the chunk with their record. At most two characters are taken, so
            // a blank line after CR LF is read as a bad record and stops the download.
            for (int ends = 0; ends < 2 && at < m_dwLength && isLineEnd(m_pImage[at]); ++ends) ++at;
        }
        const unsigned int chunk = at - start;
        if (!sendCommand(device, request, m_pImage + start, chunk)) return false;
    }
    return true;
}

bool FlashSEPFirmware::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    switch (m_eType) {
        case SAVE_WHOLE:
        case ACTIVATE_DEFERRED:
            return sendCommand(device, request, m_pImage, m_dwLength);
        case SAVE_IN_CHUNKS:
        case DEFER_IN_CHUNKS_AT_OFFSETS:
            return sendInChunks(device, request);
        case SAVE_RECORDS:
        case DEFER_RECORDS:
            return sendRecords(device, request);
    }
    return false;
}
