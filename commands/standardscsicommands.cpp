/*
 * Builds the command block of each standard SCSI command and hands it to the device in one
 * exchange. A constructor stores the command's arguments; sendCommand later turns them into a
 * zero-filled CDB on its own stack, has describe record that block and the data buffer in the
 * request, and returns whatever exchange returns. Data from the device lands directly in the
 * record the caller passed to the constructor, so that record must still exist when the command is
 * sent. Nothing here interprets the returned bytes.
 */
#include "commands/standardscsicommands.h"

#include "common/byteorder.h"

namespace {

const uint8_t kInquiry = 0x12;
// Goes into byte 1 of the inquiry block, where it makes the device treat byte 2 as a page code
// instead of returning standard inquiry data.
const uint8_t kVitalProductData = 0x01;
const uint8_t kUnitSerialNumberPage = 0x80;
const uint8_t kModeSelect6 = 0x15;
const uint8_t kRead10 = 0x28;
// Serves both as the allocation length in the CDB and as the buffer length in the request, so the
// two can't disagree. The record behind the pointer must have room for all 95 bytes.
const uint8_t kStandardInquiryLength = 95;
// The largest value the single length byte used here can carry. The page record must offer at
// least this many bytes, even if the device returns a shorter serial number.
const uint8_t kSerialNumberPageLength = 255;

// Stores the pointers only and copies neither the command block nor the data. Both must therefore
// stay alive until exchange returns, which is why a sendCommand can use a local array for the
// block but has to call exchange before it leaves.
void describe(SCSIDevice::SCSIRequest& request, uint32_t transferType, uint8_t* cdb, uint8_t cdbLength, void* buffer,
              uint32_t bufferLength) {
    request.transferType = transferType;
    request.cdb = cdb;
    request.cdbLength = cdbLength;
    request.buffer = buffer;
    request.bufferLength = bufferLength;
}

}  // namespace

TestUnitReady::TestUnitReady() {}

bool TestUnitReady::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // Six zero bytes are the complete command, because the opcode of TEST UNIT READY is 0x00. No
    // data moves, hence the null buffer of length 0.
    uint8_t cdb[6] = {};
    describe(request, NO_DATA, cdb, sizeof(cdb), nullptr, 0);
    return exchange(device, request);
}

ReportStandardInquiry::ReportStandardInquiry(_StandardInquiry& inquiry) : m_pInquiry(&inquiry) {}

bool ReportStandardInquiry::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // Byte 4 is the allocation length, the most the device may return. Byte 1 stays 0, which
    // selects the standard data rather than a page.
    uint8_t cdb[6] = {kInquiry, 0, 0, 0, kStandardInquiryLength, 0};
    describe(request, DATA_FROM_DEVICE, cdb, sizeof(cdb), m_pInquiry, kStandardInquiryLength);
    return exchange(device, request);
}

VPDPage80::VPDPage80(_VPD_PAGE_80& page) : m_pPage(&page) {}

bool VPDPage80::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // The order of the bytes matters: opcode, page flag, page code, a zero, then the allocation
    // length, giving 12 01 80 00 FF 00.
    uint8_t cdb[6] = {kInquiry, kVitalProductData, kUnitSerialNumberPage, 0, kSerialNumberPageLength, 0};
    describe(request, DATA_FROM_DEVICE, cdb, sizeof(cdb), m_pPage, kSerialNumberPageLength);
    return exchange(device, request);
}

// The length is copied, but the parameter list is kept as a pointer, so the list must outlive the
// command. One byte holds the length, which limits a list to 255 bytes.
ModeSelect6::ModeSelect6(unsigned char const* parameters, unsigned char const& parameterLength)
    : m_pParameters(parameters), m_bParameterLength(parameterLength) {}

bool ModeSelect6::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // Byte 1 holds the page-format and save-pages bits and is left at 0. Byte 4 tells the device
    // how many parameter bytes follow and has to equal the buffer length given to describe.
    uint8_t cdb[6] = {kModeSelect6, 0, 0, 0, m_bParameterLength, 0};
    // The device only reads the parameter list.
    describe(request, DATA_TO_DEVICE, cdb, sizeof(cdb), const_cast<unsigned char*>(m_pParameters), m_bParameterLength);
    return exchange(device, request);
}

// The block address is copied, so the caller may change its variable afterwards; the block itself
// is filled in place when the command is sent.
SCSIRead10::SCSIRead10(unsigned int const& blockAddress, _READ_WRITE_512_BUFFER& block)
    : m_dwBlockAddress(blockAddress), m_pBlock(&block) {}

bool SCSIRead10::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // Only the opcode is listed; the language sets the other nine bytes to 0, which leaves the
    // flag, group and control bytes clear.
    uint8_t cdb[10] = {kRead10};
    // The address occupies bytes 2 to 5, most significant byte first: block 0x00012345 becomes 00
    // 01 23 45.
    ConvertValueToBigEndianByteArray<uint32_t>(&cdb[2], 4, m_dwBlockAddress);
    // Bytes 7 and 8 count blocks, not bytes, so one block is written as 00 01. Byte 6 between the
    // address and the count remains 0.
    ConvertValueToBigEndianByteArray<uint16_t>(&cdb[7], 2, 1);
    // The buffer length comes from the record's size while the CDB asks for one block, so the two
    // match only when the device's logical block is as large as the record.
    describe(request, DATA_FROM_DEVICE, cdb, sizeof(cdb), m_pBlock, sizeof(*m_pBlock));
    return exchange(device, request);
}
