// Asks a controller to rescan its buses.
#pragma once

#include "commands/scsicommand.h"

class CISSScan : public ScsiCommand {
public:
    // The adapter's own transfer kind for a controller scan without data.
    static constexpr uint32_t SCAN_WITHOUT_DATA = 3;

    CISSScan();

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;
};
