/*
 * Collects a 256-byte image from the enclosure in 64 rounds and picks one byte out of it. Each
 * round is a write that names an offset followed by a read that fetches four bytes, and a failed
 * exchange ends the command at once. The caller's structure is written only after the whole image
 * has been read and the marker found, so a failure leaves it as it was.
 */
#include "commands/autorevnumber.h"

#include <cstring>

namespace {

const uint8_t kRead6 = 0x08;
const uint8_t kWrite6 = 0x0A;
const uint8_t kVendorWrite = 0xE0;
const uint8_t kRevisionPage = 0x90;
const uint8_t kTransferLength = 0x08;
const uint8_t kSelector[3] = {0x90, 0x02, 0xAC};
const unsigned int kImageLength = 256;
const unsigned int kStep = 4;
const unsigned int kRequestLength = 512;
const unsigned int kAnswerLength = 8;
const uint8_t kMarker = 's';
const unsigned int kNumberAfterMarker = 3;

}  // namespace

ReadAutoRevNumber::ReadAutoRevNumber(_AUTO_REV_NUMBER& number) : m_pNumber(&number) {}

bool ReadAutoRevNumber::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    uint8_t image[kImageLength] = {};
    for (unsigned int offset = 0; offset < kImageLength; offset += kStep) {
        // Name the four bytes wanted, then read them back.
        uint8_t asked[kRequestLength] = {kSelector[0], kSelector[1], kSelector[2], static_cast<uint8_t>(offset)};
        uint8_t askCdb[6] = {kWrite6, kVendorWrite, 0, kRevisionPage, kTransferLength, 0};
        request.transferType = DATA_TO_DEVICE;
        request.cdb = askCdb;
        request.cdbLength = sizeof(askCdb);
        request.buffer = asked;
        request.bufferLength = sizeof(asked);
        if (!exchange(device, request)) return false;

        uint8_t answer[kAnswerLength] = {kSelector[0], kSelector[1], kSelector[2], static_cast<uint8_t>(offset)};
        uint8_t readCdb[6] = {kRead6, 0, 0, kRevisionPage, kTransferLength, 0};
        request.transferType = DATA_FROM_DEVICE;
        request.cdb = readCdb;
        request.cdbLength = sizeof(readCdb);
        request.buffer = answer;
        request.bufferLength = sizeof(answer);
        if (!exchange(device, request)) return false;
        // The image bytes lie at 3 to 6 of the eight-byte answer.
        std::memcpy(&image[offset], &answer[3], kStep);
    }
    // The first marker counts; later ones are ignored.
    const void* marker = std::memchr(image, kMarker, kImageLength);
    if (!marker) return false;
    const unsigned int at = static_cast<const uint8_t*>(marker) - image + kNumberAfterMarker;
    // A marker too near the end names no number inside the image.
    if (at >= kImageLength) return false;
    m_pNumber->bNumber = image[at];
    return true;
}
