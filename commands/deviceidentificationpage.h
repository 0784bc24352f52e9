// The descriptors of a device identification page (vital product data page 83h).
#pragma once

#include "commands/ports/scsidevice.h"

#include <cstdint>

namespace DeviceIdentificationPage {

const uint8_t PAGE_CODE = 0x83;
// The allocation length the queries of this page ask for.
const uint8_t ALLOCATION_LENGTH = 157;

// The INQUIRY of the page with a zeroed buffer of its own for the answer.
struct Query {
    uint8_t cdb[6] = {0x12, 0x01, PAGE_CODE, 0, ALLOCATION_LENGTH, 0};
    uint8_t page[ALLOCATION_LENGTH] = {};

    void describe(SCSIDevice::SCSIRequest& request) {
        request.transferType = 0;  // data from the device
        request.cdb = cdb;
        request.cdbLength = sizeof(cdb);
        request.buffer = page;
        request.bufferLength = sizeof(page);
    }
};

// One descriptor: its four header bytes, followed by identifierLength identifier bytes.
struct Descriptor {
    const uint8_t* header;
    const uint8_t* identifier;
    uint8_t identifierLength;
};

// Calls visit(descriptor) for each descriptor in page order when the page carries code 83h and a
// page length (byte 3) of at least 28. The walk stays within the page length and within the
// `received` bytes; a descriptor that does not fit there ends it.
template <class Visitor>
void forEachDescriptor(const uint8_t* page, uint32_t received, Visitor visit) {
    const uint32_t kHeaderLength = 4;
    const uint8_t kMinimumPageLength = 28;
    if (received < kHeaderLength || page[1] != PAGE_CODE || page[3] < kMinimumPageLength) return;
    const uint32_t end = kHeaderLength + page[3] < received ? kHeaderLength + page[3] : received;
    uint32_t at = kHeaderLength;
    while (at + kHeaderLength <= end) {
        const uint8_t length = page[at + 3];
        if (at + kHeaderLength + length > end) return;
        visit(Descriptor{page + at, page + at + kHeaderLength, length});
        at += kHeaderLength + length;
    }
}

}  // namespace DeviceIdentificationPage
