// Reaches an enclosure behind a storage system by wrapping each CDB in a
// 16-byte carrier CDB sent to the storage system's handle.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "io/infomgr_abi.h"
#include "commands/ports/scsidevice.h"

class ConcreteK9PassThroughDevice : public BMICDevice, public SCSIDevice {
public:
    static constexpr unsigned kWrapperLength = 16;
    static constexpr unsigned kMaxWrappedCdbLength = 13;

    // address: (bus number + 1) in the high nibble, target identifier in the low nibble.
    ConcreteK9PassThroughDevice(IMHANDLE handle, uint8_t address);

    // BMIC side: takes nothing.
    bool isRemote() const override;
    uint16_t maxLogicalUnits() const override;
    uint16_t maxPhysicalUnits() const override;
    bool sendBMICCommand(BMICRequest& request) const override;
    uint32_t readSizeFromCacheFor(const unsigned char& opcode) override;
    void WriteSizeToCacheFor(const unsigned char& opcode, const unsigned int& size) override;

    // A CDB longer than the carrier can hold is refused unsent.
    bool sendSCSICommand(SCSIRequest& request) const override;
    uint32_t bufferSizeLimit() const override;
    bool rescanScsiBus() const override;

    IMHANDLE handle() const;
    void UpdateHandle(IMHANDLE handle);

private:
    IMHANDLE m_handle;
    uint8_t m_address;
};
