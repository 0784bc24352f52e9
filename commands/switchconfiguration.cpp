/*
 * Transfers one SWITCH_CONFIGURATION_PAGE in either direction with a ten-byte command block that
 * both classes build through buildCdb. The two 16-bit fields are big-endian on the wire and in
 * host order for callers, so the read converts after the exchange and the write before it. A
 * successful write is followed by polling until the device is ready or the limit is reached.
 */
#include "commands/switchconfiguration.h"

#include "commands/scsipause.h"
#include "commands/standardscsicommands.h"
#include "common/byteorder.h"

namespace {

const uint8_t kReadBuffer = 0x3C;
const uint8_t kWriteBuffer = 0x3B;
const uint8_t kVendorMode = 0x01;
const uint8_t kSwitchBuffer = 0x01;
const unsigned int kPollStepMs = 2000;
const unsigned int kPollLimitMs = 239999;

// Sets only some of the bytes, so the array must arrive zeroed. The length goes out high byte
// first: 0x0204 would become 00 02 04 in bytes 6 to 8.
void buildCdb(uint8_t (&cdb)[10], uint8_t opcode) {
    const uint32_t length = sizeof(SWITCH_CONFIGURATION_PAGE);
    cdb[0] = opcode;
    cdb[1] = kVendorMode;
    cdb[2] = kSwitchBuffer;
    cdb[6] = static_cast<uint8_t>(length >> 16);
    cdb[7] = static_cast<uint8_t>(length >> 8);
    cdb[8] = static_cast<uint8_t>(length);
}

}  // namespace

ReadSwitchConfiguration::ReadSwitchConfiguration(SWITCH_CONFIGURATION_PAGE& page) : m_pPage(&page) {}

bool ReadSwitchConfiguration::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    uint8_t cdb[10] = {};
    buildCdb(cdb, kReadBuffer);
    request.transferType = DATA_FROM_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = m_pPage;
    request.bufferLength = sizeof(*m_pPage);
    // Converting only after success keeps bytes that never arrived from being swapped.
    if (!exchange(device, request)) return false;
    m_pPage->wFirstField = ConvertBigEndianToValue<uint16_t>(m_pPage->wFirstField);
    m_pPage->wSecondField = ConvertBigEndianToValue<uint16_t>(m_pPage->wSecondField);
    return true;
}

WriteSwitchConfiguration::WriteSwitchConfiguration(SWITCH_CONFIGURATION_PAGE const& page) : m_page(page) {}

bool WriteSwitchConfiguration::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // A copy in device order, so the command's own page stays the same from run to run.
    SWITCH_CONFIGURATION_PAGE sent = m_page;
    sent.wFirstField = ConvertValueToBigEndian<uint16_t>(m_page.wFirstField);
    sent.wSecondField = ConvertValueToBigEndian<uint16_t>(m_page.wSecondField);
    uint8_t cdb[10] = {};
    buildCdb(cdb, kWriteBuffer);
    request.transferType = DATA_TO_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = &sent;
    request.bufferLength = sizeof(sent);
    if (!exchange(device, request)) return false;

    // Tests before each pause, so a ready device costs no wait. The counter runs 0, 2000, up to
    // 238000: at most 120 tests and 240 seconds of pauses, with the time spent in the tests
    // themselves not counted. Reaching the limit still returns true, because the result reports
    // the write.
    for (unsigned int elapsed = 0; elapsed <= kPollLimitMs; elapsed += kPollStepMs) {
        TestUnitReady ready;
        if (ready(device)) break;
        ScsiPause::pause(kPollStepMs);
    }
    return true;
}
