// BMIC side of a device below a controller: every request goes to the
// nearest ancestor that takes BMIC commands.
#pragma once

#include "commands/ports/bmicdevice.h"

class BMICForwardDevice : public BMICDevice {
public:
    bool isRemote() const override;
    uint16_t maxLogicalUnits() const override;
    uint16_t maxPhysicalUnits() const override;
    bool sendBMICCommand(BMICRequest& request) const override;
    void forgetAnswer(const BMICRequest& request) override;
    uint32_t readSizeFromCacheFor(const unsigned char& opcode) override;
    void WriteSizeToCacheFor(const unsigned char& opcode, const unsigned int& size) override;
};
