// SCSI side of a controller, storage system, drive or adapter reached through a library handle.
#pragma once

#include "io/infomgr_abi.h"
#include "commands/ports/scsidevice.h"

class ConcreteSCSIDevice : public SCSIDevice {
public:
    explicit ConcreteSCSIDevice(IMHANDLE handle);

    bool sendSCSICommand(SCSIRequest& request) const override;
    uint32_t bufferSizeLimit() const override;
    // Asks the host to rescan the device's bus, then the controller to rescan its devices.
    bool rescanScsiBus() const override;
    void forgetAnswer(const SCSIRequest& request) override;

    IMHANDLE handle() const;
    void UpdateHandle(IMHANDLE handle);

private:
    bool extendedModesAvailable(SCSIRequest& request) const;

    IMHANDLE m_handle;
};
