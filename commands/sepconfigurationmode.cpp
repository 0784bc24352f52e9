#include "commands/sepconfigurationmode.h"

namespace {

const uint8_t kReadConfiguration = 0x26;
const uint8_t kWriteConfiguration = 0x27;
const uint8_t kReadModePage = 0x11;
const uint8_t kWriteModePage = 0x10;

}  // namespace

ReadSEPConfigurationMode::ReadSEPConfigurationMode(_SEP_CONFIGURATION_MODE_BUFFER& buffer) : m_pBuffer(&buffer) {}

bool ReadSEPConfigurationMode::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    uint8_t cdb[10] = {kReadConfiguration, 0, 0, 0, 0, 0, kReadModePage, 0, sizeof(*m_pBuffer)};
    request.transferType = DATA_FROM_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = m_pBuffer;
    request.bufferLength = sizeof(*m_pBuffer);
    // A whole answer is the processor's, whatever its mode bytes hold; what they name is for the
    // reader to tell.
    return exchangeWhole(device, request);
}

WriteSEPConfigurationMode::WriteSEPConfigurationMode(unsigned char const& mode) : m_bMode(mode) {}

bool WriteSEPConfigurationMode::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // The mode travels in the CDB; the write carries no data.
    uint8_t cdb[10] = {kWriteConfiguration, 0, m_bMode, 0, 0, 0, kWriteModePage};
    request.transferType = DATA_TO_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = nullptr;
    request.bufferLength = 0;
    return exchange(device, request);
}
