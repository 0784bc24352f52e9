// A read addressed to one physical drive by its drive number: the low byte of the number goes
// to the top byte of the detail word, the high byte to the controller command's unit byte.
// Remote controllers take the identify command's detail word byte-reversed.
#pragma once

#include "commands/packbmicdetail.h"
#include "commands/sensecontrollercommand.h"
#include "common/byteorder.h"

template <class Trait, bool swapOnRemote>
class SensePhysicalDriveCommand : public SenseControllerCommand<Trait> {
public:
    SensePhysicalDriveCommand(unsigned short drive, unsigned int extra)
        : SenseControllerCommand<Trait>(0, static_cast<unsigned char>(0), extra), m_bFirstSendDone(false) {
        this->m_dwDetail = PACK_BMIC_DETAIL(static_cast<unsigned char>(drive & 0xFF), 0, 0, 0);
        this->m_bUnit = static_cast<unsigned char>(drive >> 8);
    }
    ~SensePhysicalDriveCommand() override {}

protected:
    bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) override {
        // Reversed once for the life of the command, so resends and reruns carry the same word.
        if (!m_bFirstSendDone) {
            m_bFirstSendDone = true;
            if (swapOnRemote && device.isRemote()) this->m_dwDetail = ChangeDWordOrder(this->m_dwDetail);
        }
        return ControllerCommand<Trait>::sendCommand(device, request);
    }

private:
    bool m_bFirstSendDone;
};
