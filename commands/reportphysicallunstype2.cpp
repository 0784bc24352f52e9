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

typedef uint8_t Cdb[12];

// The request keeps pointing at the CDB, which the caller holds for as long as the request may
// still be forgotten by it.
bool readList(SCSIDevice& device, SCSIDevice::SCSIRequest& request, Cdb& cdb, uint8_t* buffer, uint32_t length) {
    std::memset(cdb, 0, sizeof(cdb));
    cdb[0] = kReportPhysicalLuns;
    cdb[1] = kExtendedFormat;
    ConvertValueToBigEndianByteArray<uint32_t>(&cdb[6], 4, length);
    request.transferType = ScsiCommand::DATA_FROM_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = buffer;
    request.bufferLength = length;
    ScsiCommand::offerWholeSenseBuffer(request);
    return device.sendSCSICommand(request) && request.scsiStatus == 0;
}

uint32_t statedLength(uint8_t* header) {
    uint32_t length = 0;
    ConvertBigEndianByteArrayToValue<uint32_t>(header, 4, length);
    return length;
}

}  // namespace

ReportPhysicalLunsType2::ReportPhysicalLunsType2() {}

ReportPhysicalLunsType2::EntryList::const_iterator ReportPhysicalLunsType2::begin() const { return m_entries.begin(); }
ReportPhysicalLunsType2::EntryList::const_iterator ReportPhysicalLunsType2::end() const { return m_entries.end(); }

bool ReportPhysicalLunsType2::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    Cdb cdb;
    uint8_t header[kHeaderLength] = {};
    if (!readList(device, request, cdb, header, sizeof(header))) return false;
    const uint32_t listLength = statedLength(header);
    // A header of another format, or a length no controller can hold, is no answer.
    if (header[4] != kExtendedFormat || listLength > kLargestList) return ScsiCommand::unsoundAnswer(device, request);
    std::vector<uint8_t> list(listLength + kHeaderLength, 0);
    const uint32_t size = static_cast<uint32_t>(list.size());
    // A list that was not read names no device, which is not a list of none; a whole one starts
    // with the header read before it and reaches the end that header states.
    ReplyChecks::markAnswer(list.data(), size);
    if (!readList(device, request, cdb, list.data(), size)) return false;
    if (ReplyChecks::answerStoppedShort(list.data(), size, size) || list[4] != kExtendedFormat ||
        statedLength(list.data()) != listLength)
        return ScsiCommand::unsoundAnswer(device, request);
    const uint32_t count = listLength / kEntryLength;
    for (uint32_t i = 0; i < count; ++i) {
        _REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY entry;
        std::memcpy(&entry, &list[kHeaderLength + i * kEntryLength], kEntryLength);
        m_entries.push_back(entry);
    }
    return true;
}
