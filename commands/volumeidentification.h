// A volume's NAA and vendor-specific identifiers, taken from its device identification page.
#pragma once

#include "commands/structures/scsi_data_structures.h"
#include "commands/scsicommand.h"

class VolumeIdentification : public ScsiCommand {
public:
    // The caller zeroes the record first: the command succeeds when an NAA identifier was found.
    explicit VolumeIdentification(_VolumeIdentifier& identifier);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    _VolumeIdentifier* m_pIdentifier;
};
