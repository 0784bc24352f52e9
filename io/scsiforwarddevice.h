// SCSI side of a device that has no path of its own: every request goes to
// the nearest ancestor that takes SCSI commands.
#pragma once

#include "commands/ports/scsidevice.h"

class SCSIForwardDevice : public SCSIDevice {
public:
    bool sendSCSICommand(SCSIRequest& request) const override;
    uint32_t bufferSizeLimit() const override;
    bool rescanScsiBus() const override;
    void forgetAnswer(const SCSIRequest& request) override;
};
