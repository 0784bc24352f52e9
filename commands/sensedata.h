// Sense key and additional sense code and qualifier taken from a sense buffer.
#pragma once

namespace SenseData {

// The SCSI status of a command the device refused with sense data.
constexpr unsigned char CHECK_CONDITION = 0x02;

struct SenseCodes {
    unsigned char senseKey;
    unsigned char asc;
    unsigned char ascq;
};

// Reads the codes from the first `length` bytes at `sense`, in descriptor layout for response
// codes 0x72 and 0x73 and in fixed layout otherwise. A byte past `length` reads as 0; fewer than
// two bytes give all zero codes.
SenseCodes decodeSense(const unsigned char* sense, unsigned int length);

}  // namespace SenseData
