// A controller command built from a command trait: it owns the command's buffer and fills the
// request for every attempt. Reads learn the controller's answer length once per opcode.
#pragma once

#include "commands/bmiccommand.h"
#include "commands/readsizediscovery.h"
#include "common/ctlcopyptr.h"
#include "commands/ports/bmicdevice.h"

#include <cstdint>

template <class Trait>
class ControllerCommand : public BmicCommand {
public:
    using Structure = typename Trait::Structure;

    ~ControllerCommand() override = 0;

    Structure* pBuffer() { return m_buffer.get(); }
    const Common::copy_ptr<Structure>& result() const { return m_buffer; }

protected:
    // Read: a zero-filled structure.
    ControllerCommand(unsigned int detail, unsigned char unit, unsigned int extra)
        : m_dwDetail(detail), m_bUnit(unit), m_transferType(BMICDevice::BMICRequest::READ), m_dwExtra(extra) {}
    // Write: a private copy of the caller's buffer, at its byte size.
    ControllerCommand(const Common::copy_ptr<Structure>& buffer, unsigned int detail, unsigned char unit,
                      unsigned int extra)
        : m_dwDetail(detail),
          m_bUnit(unit),
          m_buffer(buffer),
          m_transferType(BMICDevice::BMICRequest::WRITE),
          m_dwExtra(extra) {}
    // No transfer: the buffer is kept for the conversion hook and never sent.
    ControllerCommand(unsigned int detail, unsigned char unit, const Common::copy_ptr<Structure>& buffer,
                      unsigned int extra)
        : m_dwDetail(detail),
          m_bUnit(unit),
          m_buffer(buffer),
          m_transferType(BMICDevice::BMICRequest::NONE),
          m_dwExtra(extra) {}

    bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) override {
        request.command = Trait::command();
        request.unit = static_cast<uint16_t>((request.unit & 0x00FFu) | (static_cast<unsigned int>(m_bUnit) << 8));
        request.detail = m_dwDetail;
        request.transferType = m_transferType;
        request.buffer = nullptr;
        request.bufferLength = 0;
        if (m_transferType == BMICDevice::BMICRequest::READ)
            ReadSizeDiscovery::fitReadBuffer<Trait>(device, request, m_buffer);
        if (m_transferType != BMICDevice::BMICRequest::NONE) {
            request.buffer = m_buffer.get();
            request.bufferLength = m_buffer.size();
        }
        request.extra = m_dwExtra;
        return device.sendBMICCommand(request);
    }

    uint32_t m_dwDetail;
    uint8_t m_bUnit;
    Common::copy_ptr<Structure> m_buffer;
    BMICDevice::BMICRequest::EnTransferType m_transferType;
    uint32_t m_dwExtra;
};

template <class Trait>
ControllerCommand<Trait>::~ControllerCommand() {}
