// BMIC side of a controller or storage system reached through a library handle.
#pragma once

#include "common/ctlmap.h"
#include "commands/ports/bmicdevice.h"
#include "commands/reply_checks.h"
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
    // One send with the first `whole` bytes' end marked (with the inverse mark when `inverse`);
    // `left` says how much of the mark the reply left: all of it, zeroed, for one that stopped
    // short, and for one asked again whatever it left.
    bool sendMarked(BMICRequest& request, uint32_t whole, bool inverse, ReplyChecks::MarkLeft& left) const;

    IMHANDLE m_handle;
    bool m_remote;
    uint16_t m_maxLogicalUnits;
    uint16_t m_maxPhysicalUnits;
    Common::map<unsigned char, unsigned int> m_sizeCache;  // transfer size per opcode
};
