// BMIC side of a controller or storage system reached through a library handle.
#pragma once

#include "common/ctlmap.h"
#include "commands/ports/bmicdevice.h"
#include "io/infomgr_abi.h"

class ConcreteBMICDevice : public BMICDevice {
public:
    ConcreteBMICDevice(IMHANDLE handle, bool remote, uint16_t maxLogicalUnits, uint16_t maxPhysicalUnits);

    bool isRemote() const override;
    uint16_t maxLogicalUnits() const override;
    uint16_t maxPhysicalUnits() const override;
    bool sendBMICCommand(BMICRequest& request) const override;
    void forgetAnswer(const BMICRequest& request) override;
    uint32_t readSizeFromCacheFor(const unsigned char& opcode) override;
    void WriteSizeToCacheFor(const unsigned char& opcode, const unsigned int& size) override;

    IMHANDLE handle() const;
    void UpdateHandle(IMHANDLE handle);

private:
    IMHANDLE m_handle;
    bool m_remote;
    uint16_t m_maxLogicalUnits;
    uint16_t m_maxPhysicalUnits;
    Common::map<unsigned char, unsigned int> m_sizeCache;  // transfer size per opcode
};
