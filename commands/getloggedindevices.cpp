/*
 * Reads the list of logged-in initiators with the same command twice: first the header alone, to
 * learn the count, then header and entries together into a buffer sized from that count. The
 * second answer must repeat the first count, which ties the entries to the size that was
 * allocated. The result buffer is also the transfer buffer, so its contents mean something only
 * after a run that returned true.
 */
#include "commands/getloggedindevices.h"

#include "commands/packbmicdetail.h"
#include "commands/reply_checks.h"
#include "commands/structures/layout_limits.h"
#include "common/byteorder.h"

#include <cstring>
#include <new>

GetLoggedInDevices::GetLoggedInDevices(const unsigned int& selector, unsigned int)
    : m_dwDetail(PACK_BMIC_DETAIL(static_cast<unsigned char>(selector & 0xFF), 0, 0, 0)) {}

GetLoggedInDevices::~GetLoggedInDevices() {}

const Common::copy_ptr<_LOGGED_IN_DEVICES_BUFFER>& GetLoggedInDevices::result() const { return m_buffer; }

namespace {

// Copies the leading four bytes out instead of casting, so alignment does not matter and the
// buffer keeps its big-endian form.
uint32_t initiatorCount(const void* buffer) {
    uint32_t rawCount = 0;
    std::memcpy(&rawCount, buffer, sizeof(rawCount));
    return ConvertBigEndianToValue(rawCount);
}

}  // namespace

bool GetLoggedInDevices::sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) {
    request.command = OPCODE;
    request.unit = 0;
    request.detail = m_dwDetail;
    request.transferType = BMICDevice::BMICRequest::READ;
    request.buffer = m_buffer.get();
    request.bufferLength = HEADER_LENGTH;
    request.wholeAnswerLength = HEADER_LENGTH;
    if (!ReplyChecks::answered(request, device.sendBMICCommand(request))) return false;

    const uint32_t count = initiatorCount(m_buffer.get());
    // Computed in 64 bits because the count comes from outside: 0x10000000 entries of 16 bytes
    // would wrap to 0 in 32 bits and pass the limit below with a tiny buffer. A count of 0 gives
    // just the header length.
    const uint64_t length = uint64_t{count} * ENTRY_LENGTH + HEADER_LENGTH;
    // No controller keeps a list that long: the header is not the controller's.
    if (length > LayoutLimits::LARGEST_TOTAL_LENGTH) return ReplyChecks::unsoundReply(device, request);
    unsigned char* bytes = new (std::nothrow) unsigned char[length];
    // m_buffer still holds the header answer at this point, not a list.
    if (!bytes) return false;
    // Whatever the controller leaves unsent reads as zero, not as old heap contents.
    std::memset(bytes, 0, length);
    m_buffer = Common::copy_ptr<_LOGGED_IN_DEVICES_BUFFER>(reinterpret_cast<_LOGGED_IN_DEVICES_BUFFER*>(bytes),
                                                           static_cast<unsigned int>(length));

    request.transferType = BMICDevice::BMICRequest::READ;
    // The request still points at the header buffer that was just replaced, so pointer and lengths
    // must be set again. The second transfer starts at the header once more, not at the first
    // entry.
    request.buffer = m_buffer.get();
    request.bufferLength = static_cast<uint32_t>(length);
    offerWholeSenseBuffer(request);
    request.wholeAnswerLength = request.bufferLength;
    // A failure from here on leaves the new buffer in place, with zeros or a partial list in it.
    if (!ReplyChecks::answered(request, device.sendBMICCommand(request))) return false;
    // The list is the one the header announced: another count, and it is not the controller's.
    if (initiatorCount(m_buffer.get()) != count) return ReplyChecks::unsoundReply(device, request);
    return true;
}
