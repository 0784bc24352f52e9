#include "commands/getloggedindevices.h"

#include "commands/packbmicdetail.h"
#include "common/byteorder.h"

#include <cstring>
#include <limits>
#include <new>

GetLoggedInDevices::GetLoggedInDevices(const unsigned int& selector, unsigned int)
    : m_dwDetail(PACK_BMIC_DETAIL(static_cast<unsigned char>(selector & 0xFF), 0, 0, 0)) {}

GetLoggedInDevices::~GetLoggedInDevices() {}

const Common::copy_ptr<_LOGGED_IN_DEVICES_BUFFER>& GetLoggedInDevices::result() const { return m_buffer; }

bool GetLoggedInDevices::sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) {
    request.command = OPCODE;
    request.unit = 0;
    request.detail = m_dwDetail;
    request.transferType = BMICDevice::BMICRequest::READ;
    request.buffer = m_buffer.get();
    request.bufferLength = HEADER_LENGTH;
    if (!device.sendBMICCommand(request)) return false;

    uint32_t rawCount = 0;
    std::memcpy(&rawCount, m_buffer.get(), sizeof(rawCount));
    const uint64_t length = uint64_t{ConvertBigEndianToValue(rawCount)} * ENTRY_LENGTH + HEADER_LENGTH;
    if (length > std::numeric_limits<uint32_t>::max()) return false;
    unsigned char* bytes = new (std::nothrow) unsigned char[length];
    if (!bytes) return false;
    // Whatever the controller leaves unsent reads as zero, not as old heap contents.
    std::memset(bytes, 0, length);
    m_buffer = Common::copy_ptr<_LOGGED_IN_DEVICES_BUFFER>(reinterpret_cast<_LOGGED_IN_DEVICES_BUFFER*>(bytes),
                                                           static_cast<unsigned int>(length));

    request.transferType = BMICDevice::BMICRequest::READ;
    request.buffer = m_buffer.get();
    request.bufferLength = static_cast<uint32_t>(length);
    return device.sendBMICCommand(request);
}
