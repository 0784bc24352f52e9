// Reads and writes an enclosure's chassis serial number page.
#pragma once

#include "commands/structures/enclosure_page_structures.h"
#include "commands/scsicommand.h"

class ReadChassisSerialNumber : public ScsiCommand {
public:
    explicit ReadChassisSerialNumber(_CHASSIS_SERIAL_NUMBER_PAGE& page);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    _CHASSIS_SERIAL_NUMBER_PAGE* m_pPage;
};

// After the write the enclosure restarts; the command waits until it answers again.
class WriteChassisSerialNumber : public ScsiCommand {
public:
    explicit WriteChassisSerialNumber(_CHASSIS_SERIAL_NUMBER_PAGE const& page);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    _CHASSIS_SERIAL_NUMBER_PAGE m_page;
};
