/*
 * Transfers the serial number page with one six-byte command in either direction. The read fills
 * the caller's page directly, so that page must outlive the command, while the write sends its own
 * copy. After a successful write the command also polls the device.
 */
#include "commands/chassisserialnumber.h"

#include "commands/scsipause.h"
#include "commands/standardscsicommands.h"

namespace {

const uint8_t kRead6 = 0x08;
const uint8_t kWrite6 = 0x0A;
const uint8_t kVendorWrite = 0xE0;
const uint8_t kSerialNumberPage = 0x93;
const unsigned int kPollStepMs = 500;
const unsigned int kPollLimitMs = 29999;

}  // namespace

ReadChassisSerialNumber::ReadChassisSerialNumber(_CHASSIS_SERIAL_NUMBER_PAGE& page) : m_pPage(&page) {}

bool ReadChassisSerialNumber::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // The page's size must fit this one byte; the braces refuse a larger constant at compile time.
    uint8_t cdb[6] = {kRead6, 0, 0, kSerialNumberPage, sizeof(*m_pPage), 0};
    request.transferType = DATA_FROM_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = m_pPage;
    request.bufferLength = sizeof(*m_pPage);
    return exchange(device, request);
}

WriteChassisSerialNumber::WriteChassisSerialNumber(_CHASSIS_SERIAL_NUMBER_PAGE const& page) : m_page(page) {}

bool WriteChassisSerialNumber::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    uint8_t cdb[6] = {kWrite6, kVendorWrite, 0, kSerialNumberPage, sizeof(m_page), 0};
    request.transferType = DATA_TO_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = &m_page;
    request.bufferLength = sizeof(m_page);
    if (!exchange(device, request)) return false;

    ScsiPause::pause(kPollStepMs);
    // Polls at 500, 1000 and so on up to 29500 ms, 59 at most; time spent inside the polls is not
    // counted.
    for (unsigned int elapsed = kPollStepMs; elapsed <= kPollLimitMs; elapsed += kPollStepMs) {
        TestUnitReady ready;
        if (ready(device)) break;
        ScsiPause::pause(kPollStepMs);
    }
    ScsiPause::pause(kPollStepMs);
    // The result reflects the write alone, not the polling.
    return true;
}
