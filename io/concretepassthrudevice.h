// SCSI device at a bus address behind a controller (enclosure processors, expanders).
#pragma once

#include "io/infomgr_abi.h"
#include "commands/ports/scsidevice.h"

class ConcretePassThruDevice : public SCSIDevice {
public:
    struct _DEVICE_ADDRESS {
        IMHANDLE controller = nullptr;  // the controller that reaches the device
        uint8_t busAddress[8] = {};
    };

    ConcretePassThruDevice();
    explicit ConcretePassThruDevice(const _DEVICE_ADDRESS& address);

    bool sendSCSICommand(SCSIRequest& request) const override;
    uint32_t bufferSizeLimit() const override;
    bool rescanScsiBus() const override;

    const _DEVICE_ADDRESS& address() const;
    void UpdateAddress(const _DEVICE_ADDRESS& address);

private:
    _DEVICE_ADDRESS m_address;
};
