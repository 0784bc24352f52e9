// Standard SCSI commands of a single exchange whose data the caller reads itself.
#pragma once

#include "commands/structures/scsi_data_structures.h"
#include "commands/scsicommand.h"

#include <cstdint>

class TestUnitReady : public ScsiCommand {
public:
    TestUnitReady();

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;
};

// Standard inquiry data, 95 bytes, into the caller's record.
class ReportStandardInquiry : public ScsiCommand {
public:
    explicit ReportStandardInquiry(_StandardInquiry& inquiry);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    _StandardInquiry* m_pInquiry;
};

// The unit serial number page into the caller's record.
class VPDPage80 : public ScsiCommand {
public:
    explicit VPDPage80(_VPD_PAGE_80& page);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    _VPD_PAGE_80* m_pPage;
};

// Sends the caller's mode parameter list, pages neither formatted nor saved.
class ModeSelect6 : public ScsiCommand {
public:
    ModeSelect6(unsigned char const* parameters, unsigned char const& parameterLength);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    const unsigned char* m_pParameters;
    uint8_t m_bParameterLength;
};

// Reads the one block at a logical block address into the caller's buffer.
class SCSIRead10 : public ScsiCommand {
public:
    SCSIRead10(unsigned int const& blockAddress, _READ_WRITE_512_BUFFER& block);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    uint32_t m_dwBlockAddress;
    _READ_WRITE_512_BUFFER* m_pBlock;
};
