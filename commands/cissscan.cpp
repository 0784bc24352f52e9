/*
 * Sends a 16-byte command block that is zero after its opcode, without a data buffer, and returns
 * the exchange's result.
 */
#include "commands/cissscan.h"

namespace {
const uint8_t kControllerScan = 0x02;
}

CISSScan::CISSScan() {}

bool CISSScan::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    uint8_t cdb[16] = {kControllerScan};
    request.transferType = SCAN_WITHOUT_DATA;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = nullptr;
    request.bufferLength = 0;
    return exchange(device, request);
}
