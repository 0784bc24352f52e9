// Keys and parameter headers shared by the access-control commands of external storage systems.
#pragma once

#include "common/ctlstring.h"
#include "commands/ports/scsidevice.h"

#include <cstdint>

namespace AccessControl {

const uint8_t IN = 0x86;
const uint8_t OUT = 0x87;
const unsigned int KEY_LENGTH = 8;
const unsigned int CDB_LENGTH = 16;

// The system's SSP access key: every keyed access-control command presents it, and a command that
// sets a new key gives it as the new key. A setting of eight upper-case letters: "KDXSSPKY" unless
// the environment's KDX_SSP_ACCESS_KEY names another such key (any other setting is ignored).
const Common::string& sspAccessKey();
// A key of the same form that is never the access key: a storage system that takes it has its
// access controls off.
const char* const PROBE_KEY = "KDXPROBE";

// The first eight characters of the key, zero-padded when shorter.
void putKey(uint8_t* eightBytes, const Common::string& key);

// A 16-byte CDB: opcode, service action, the key (zero for OUT), allocation or parameter length.
void buildCdb(uint8_t (&cdb)[CDB_LENGTH], uint8_t opcode, uint8_t serviceAction, const Common::string* key,
              uint32_t length);

// Parameter header of a write: keys at 4 and 12, generation number at 24.
const unsigned int PARAMETER_HEADER_LENGTH = 28;
void putParameterHeader(uint8_t* data, const Common::string& key, const Common::string& newKey, uint32_t generation);

uint32_t bigEndian32(const uint8_t* bytes);

// The answers of the reports: the length of what follows these four bytes, then the generation
// number.
const unsigned int ANSWER_HEADER_LENGTH = 8;
// One exchange of a report into the request's buffer; false, the answer forgotten, also when it
// stopped short of the length it states (as far as the buffer reaches).
bool exchangeReport(SCSIDevice& device, SCSIDevice::SCSIRequest& request);

// Points the request at one 16-byte access-control CDB and its data.
inline void describeRequest(SCSIDevice::SCSIRequest& request, uint32_t transferType, uint8_t* cdb, void* buffer,
                            uint32_t length) {
    request.transferType = transferType;
    request.cdb = cdb;
    request.cdbLength = CDB_LENGTH;
    request.buffer = buffer;
    request.bufferLength = length;
}

}  // namespace AccessControl
