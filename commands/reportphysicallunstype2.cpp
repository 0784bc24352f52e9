#include "commands/reportphysicallunstype2.h"

#include "commands/reply_checks.h"
#include "common/byteorder.h"

#include <cstring>
#include <vector>

namespace {

const uint8_t kReportPhysicalLuns = 0xC3;
const uint8_t kExtendedFormat = 0x02;
const uint32_t kHeaderLength = 8;
const uint32_t kEntryLength = sizeof(_REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY);
const uint32_t kLargestList = 0xFFFFFF;

bool readList(SCSIDevice& device, SCSIDevice::SCSIRequest& request, uint8_t* buffer, uint32_t length) {
    uint8_t cdb[12] = {kReportPhysicalLuns, kExtendedFormat};
    ConvertValueToBigEndianByteArray<uint32_t>(&cdb[6], 4, length);
    request.transferType = ScsiCommand::DATA_FROM_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = buffer;
    request.bufferLength = length;
    ScsiCommand::offerWholeSenseBuffer(request);
    return device.sendSCSICommand(request) && request.scsiStatus == 0;
}

}  // namespace

ReportPhysicalLunsType2::ReportPhysicalLunsType2() {}

ReportPhysicalLunsType2::EntryList::const_iterator ReportPhysicalLunsType2::begin() const { return m_entries.begin(); }
ReportPhysicalLunsType2::EntryList::const_iterator ReportPhysicalLunsType2::end() const { return m_entries.end(); }

bool ReportPhysicalLunsType2::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    uint8_t header[kHeaderLength] = {};
    if (!readList(device, request, header, sizeof(header))) return false;
    uint32_t listLength = 0;
    ConvertBigEndianByteArrayToValue<uint32_t>(header, 4, listLength);
    // A header of another format, or a length no controller can hold, is no answer: the next ask
    // must not be given it again.
    if (header[4] != kExtendedFormat || listLength > kLargestList) {
        request.lowLevelStatus = ReplyChecks::UNSOUND_REPLY;
        device.forgetAnswer(request);
        return false;
    }
    std::vector<uint8_t> list(listLength + kHeaderLength, 0);
    // A list that was not read names no device, which is not a list of none.
    if (!readList(device, request, list.data(), static_cast<uint32_t>(list.size()))) return false;
    const uint32_t count = listLength / kEntryLength;
    for (uint32_t i = 0; i < count; ++i) {
        _REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY entry;
        std::memcpy(&entry, &list[kHeaderLength + i * kEntryLength], kEntryLength);
        m_entries.push_back(entry);
    }
    return true;
}
