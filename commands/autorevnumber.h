// Reads an enclosure's auto-revision number out of its 256-byte revision image, four bytes at a time.
#pragma once

#include "commands/structures/enclosure_page_structures.h"
#include "commands/scsicommand.h"

class ReadAutoRevNumber : public ScsiCommand {
public:
    explicit ReadAutoRevNumber(_AUTO_REV_NUMBER& number);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    _AUTO_REV_NUMBER* m_pNumber;
};
