/*
 * Fetches a controller's log in two stages: a header-sized read learns the announced length, then
 * whole reads follow until one announces the length it was asked for. The four-argument
 * sendCommand performs a single read and turns big-endian words into host order; the two-argument
 * one repeats it and keeps the buffer only on success.
 */
#include "commands/readsob.h"

#include "common/byteorder.h"

#include <algorithm>
#include <cstring>

namespace {

const uint8_t kReadBuffer = 0x3C;
const uint8_t kVendorMode = 0x05;
const uint8_t kSignature[4] = {0xA5, 0xA5, 0x5A, 0x5A};
const size_t kSignatureOffset = 4;
const size_t kLengthOffset = 8;

uint32_t wordAt(const unsigned char* buffer, size_t offset) {
    uint32_t value;
    std::memcpy(&value, buffer + offset, sizeof(value));
    return value;
}

void convertWords(unsigned char* buffer, uint32_t bytes) {
    // A tail shorter than a word stays as received: of 10 bytes, the words at 0 and 4 are
    // converted and bytes 8 and 9 are not.
    for (uint32_t offset = 0; offset + 4 <= bytes; offset += 4) {
        uint32_t value = 0;
        ConvertBigEndianByteArrayToValue<uint32_t>(buffer + offset, 4, value);
        std::memcpy(buffer + offset, &value, sizeof(value));
    }
}

// A length the command can both allocate and name in its CDB, and that holds the header.
bool readableLength(uint32_t length) { return length >= ReadSOB::HEADER_LENGTH && length <= ReadSOB::LARGEST_LENGTH; }

}  // namespace

ReadSOB::ReadSOB() : m_pBuffer(nullptr), m_length(0) {}

ReadSOB::~ReadSOB() { delete[] m_pBuffer; }

const unsigned char* ReadSOB::pBuffer() const { return m_pBuffer; }

unsigned int ReadSOB::length() const { return m_length; }

bool ReadSOB::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request, unsigned char* buffer,
                          const unsigned int& length) {
    // The CDB has three length bytes, so 1024 goes out as 00 04 00.
    const uint32_t sent = std::min<uint32_t>(length, LARGEST_LENGTH);
    uint8_t cdb[10] = {kReadBuffer, kVendorMode};
    cdb[6] = static_cast<uint8_t>(sent >> 16);
    cdb[7] = static_cast<uint8_t>(sent >> 8);
    cdb[8] = static_cast<uint8_t>(sent);
    request.transferType = DATA_FROM_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = buffer;
    request.bufferLength = sent;
    if (!exchange(device, request)) return false;
    // The size test comes first so that memcmp stays inside a short buffer. Without the signature
    // the bytes stay unconverted, yet the read still succeeds.
    if (sent >= kLengthOffset + 4 && std::memcmp(buffer + kSignatureOffset, kSignature, sizeof(kSignature)) == 0) {
        uint32_t version = 0;
        ConvertBigEndianByteArrayToValue<uint32_t>(buffer, 4, version);
        // Newer formats keep their text in the order written; only the header is in words.
        convertWords(buffer, version > 1 ? std::min(sent, HEADER_LENGTH) : sent);
    }
    return true;
}

bool ReadSOB::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_length = 0;

    uint32_t length = HEADER_LENGTH;
    // Zero-filled, so the length word is defined even after a failed read.
    unsigned char* buffer = new unsigned char[length]();
    bool read = sendCommand(device, request, buffer, length);
    uint32_t noted = wordAt(buffer, kLengthOffset);
    bool changed = true;
    unsigned int rereads = 0;
    while (read && changed) {
        if (!readableLength(noted) || rereads == MOST_REREADS) {
            read = false;
            break;
        }
        ++rereads;
        length = noted;
        delete[] buffer;
        buffer = new unsigned char[length]();
        read = sendCommand(device, request, buffer, length);
        const uint32_t announced = wordAt(buffer, kLengthOffset);
        // If the header announces 5000 and the next read 6000, a third read of 6000 bytes must
        // announce 6000 again to be kept.
        changed = announced != noted;
        noted = announced;
    }
    if (read) {
        m_pBuffer = buffer;
        m_length = length;
    } else {
        delete[] buffer;
    }
    return read;
}
