// A BMIC command built from a command trait: it owns the command's buffer and fills the request
// for every attempt. The unit policy says how the command's unit is written into the request.
// Reads learn the controller's answer length once per opcode.
#pragma once

#include <cstdint>

#include "commands/bmiccommand.h"
#include "commands/ports/bmicdevice.h"
#include "commands/readsizediscovery.h"
#include "commands/reply_checks.h"
#include "common/ctlcopyptr.h"

// Marks the constructor of a command that moves no data.
struct NoTransfer {};

// The unit of a controller command: the high byte of the unit field, below it whatever the
// device put there.
struct ControllerUnit {
    explicit ControllerUnit(unsigned char unit) : m_bUnit(unit) {}
    uint16_t unitField(uint16_t current) const {
        return static_cast<uint16_t>((current & 0x00FFu) | (static_cast<unsigned int>(m_bUnit) << 8));
    }
    uint8_t m_bUnit;
};

// The unit of a logical-drive command: the whole 16-bit unit field is the drive number.
struct LogicalDriveUnit {
    explicit LogicalDriveUnit(unsigned short logicalDrive) : m_wLogicalDrive(logicalDrive) {}
    uint16_t unitField(uint16_t) const { return m_wLogicalDrive; }
    uint16_t m_wLogicalDrive;
};

template <class Trait, class UnitPolicy>
class TraitCommand : public BmicCommand, protected UnitPolicy {
public:
    using Structure = typename Trait::Structure;

    ~TraitCommand() override = 0;

    Structure* pBuffer() { return m_buffer.get(); }
    const Common::copy_ptr<Structure>& result() const { return m_buffer; }

protected:
    // Read: a zero-filled structure.
    TraitCommand(const UnitPolicy& unit, unsigned int detail, unsigned int extra)
        : UnitPolicy(unit), m_dwDetail(detail), m_transferType(BMICDevice::BMICRequest::READ), m_dwExtra(extra) {}
    // Write: a private copy of the caller's buffer, at its byte size.
    TraitCommand(const UnitPolicy& unit, const Common::copy_ptr<Structure>& buffer, unsigned int detail,
                 unsigned int extra)
        : UnitPolicy(unit),
          m_dwDetail(detail),
          m_buffer(buffer),
          m_transferType(BMICDevice::BMICRequest::WRITE),
          m_dwExtra(extra) {}
    // No transfer: the buffer is kept for the conversion hook and never sent.
    TraitCommand(const UnitPolicy& unit, NoTransfer, const Common::copy_ptr<Structure>& buffer, unsigned int detail,
                 unsigned int extra)
        : UnitPolicy(unit),
          m_dwDetail(detail),
          m_buffer(buffer),
          m_transferType(BMICDevice::BMICRequest::NONE),
          m_dwExtra(extra) {}

    bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) override {
        request.command = Trait::command();
        request.unit = this->unitField(request.unit);
        request.detail = m_dwDetail;
        request.transferType = m_transferType;
        request.buffer = nullptr;
        request.bufferLength = 0;
        if (m_transferType == BMICDevice::BMICRequest::READ &&
            !ReadSizeDiscovery::fitReadBuffer<Trait>(device, request, m_buffer))
            return false;
        if (m_transferType != BMICDevice::BMICRequest::NONE) {
            request.buffer = m_buffer.get();
            request.bufferLength = m_buffer.size();
        }
        request.extra = m_dwExtra;
        if (m_transferType == BMICDevice::BMICRequest::READ) return ReplyChecks::sendRead<Structure>(device, request);
        return device.sendBMICCommand(request);
    }

    uint32_t m_dwDetail;
    Common::copy_ptr<Structure> m_buffer;
    BMICDevice::BMICRequest::EnTransferType m_transferType;
    uint32_t m_dwExtra;
};

template <class Trait, class UnitPolicy>
TraitCommand<Trait, UnitPolicy>::~TraitCommand() {}
