// Drive-monitoring reads of one physical drive whose detail word carries, besides the drive
// number's low byte, a parameter byte or two statistics selectors. The word is rebuilt on every
// send, so a resend carries the same word.
#pragma once

#include "commands/commandtraits.h"
#include "commands/packbmicdetail.h"
#include "commands/sensephysicaldrivecommand.h"

class MNPParameterControl : public SensePhysicalDriveCommand<MNPParameterControlTrait, false> {
public:
    MNPParameterControl(unsigned short drive, unsigned int extra, unsigned char parameter)
        : SensePhysicalDriveCommand<MNPParameterControlTrait, false>(drive, extra), m_bParameter(parameter) {}
    ~MNPParameterControl() override {}

protected:
    bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) override {
        m_dwDetail = PACK_BMIC_DETAIL(static_cast<unsigned char>(m_dwDetail >> 24), 0, 0, m_bParameter);
        return SensePhysicalDriveCommand<MNPParameterControlTrait, false>::sendCommand(device, request);
    }

private:
    uint8_t m_bParameter;
};

class SenseMNPStatistics : public SensePhysicalDriveCommand<SenseMNPStatisticsTrait, false> {
public:
    SenseMNPStatistics(unsigned short drive, unsigned char selector1, unsigned char selector2)
        : SensePhysicalDriveCommand<SenseMNPStatisticsTrait, false>(drive, 0),
          m_bSelector1(selector1),
          m_bSelector2(selector2) {}
    ~SenseMNPStatistics() override {}

protected:
    bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) override {
        m_dwDetail = PACK_BMIC_DETAIL(static_cast<unsigned char>(m_dwDetail >> 24), m_bSelector1, m_bSelector2, 0);
        return SensePhysicalDriveCommand<SenseMNPStatisticsTrait, false>::sendCommand(device, request);
    }

private:
    uint8_t m_bSelector1;
    uint8_t m_bSelector2;
};
