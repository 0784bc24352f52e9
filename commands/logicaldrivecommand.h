// A command addressed to one logical drive of a controller, built from a command trait: the
// whole 16-bit unit field carries the logical drive number. Reads learn the controller's answer
// length once per opcode, in the same size cache as the controller commands.
#pragma once

#include "commands/bmiccommand.h"
#include "commands/readsizediscovery.h"
#include "commands/structures/payload_structures.h"
#include "common/ctlcopyptr.h"
#include "commands/ports/bmicdevice.h"

#include <cstdint>
#include <type_traits>

template <class Trait>
class LogicalDriveCommand : public BmicCommand {
public:
    using Structure = typename Trait::Structure;

    ~LogicalDriveCommand() override = 0;

    Structure* pBuffer() { return m_buffer.get(); }
    const Common::copy_ptr<Structure>& result() const { return m_buffer; }

protected:
    // Read: a zero-filled structure.
    LogicalDriveCommand(const unsigned short& logicalDrive, unsigned int detail, unsigned int extra)
        : m_dwDetail(detail),
          m_wLogicalDrive(logicalDrive),
          m_dwExtra(extra),
          m_transferType(BMICDevice::BMICRequest::READ) {}
    // Write: a private copy of the caller's buffer, at its byte size.
    LogicalDriveCommand(const unsigned short& logicalDrive, const Common::copy_ptr<Structure>& buffer,
                        unsigned int detail, unsigned int extra)
        : m_dwDetail(detail),
          m_wLogicalDrive(logicalDrive),
          m_dwExtra(extra),
          m_buffer(buffer),
          m_transferType(BMICDevice::BMICRequest::WRITE) {}
    // No transfer: the buffer is kept for the conversion hook and never sent.
    LogicalDriveCommand(const unsigned short& logicalDrive, unsigned int detail,
                        const Common::copy_ptr<Structure>& buffer, unsigned int extra)
        : m_dwDetail(detail),
          m_wLogicalDrive(logicalDrive),
          m_dwExtra(extra),
          m_buffer(buffer),
          m_transferType(BMICDevice::BMICRequest::NONE) {}

    bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) override {
        request.command = Trait::command();
        request.unit = m_wLogicalDrive;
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

private:
    uint32_t m_dwDetail;
    uint16_t m_wLogicalDrive;
    uint32_t m_dwExtra;
    Common::copy_ptr<Structure> m_buffer;
    BMICDevice::BMICRequest::EnTransferType m_transferType;
};

template <class Trait>
LogicalDriveCommand<Trait>::~LogicalDriveCommand() {}

// Reads a trait's structure from a logical drive and leaves it in host byte order.
template <class Trait>
class SenseLogicalDriveCommand : public LogicalDriveCommand<Trait> {
public:
    SenseLogicalDriveCommand(unsigned short logicalDrive, unsigned int detail, unsigned int extra)
        : LogicalDriveCommand<Trait>(logicalDrive, detail, extra) {}
    ~SenseLogicalDriveCommand() override {}

protected:
    void PostProcessCommand() override { Trait::ProcessBuffer(this->pBuffer(), BMICDevice::BMICRequest::READ); }
};

// Writes a copy of the caller's structure to a logical drive, in controller byte order.
template <class Trait>
class SetLogicalDriveCommand : public LogicalDriveCommand<Trait> {
public:
    SetLogicalDriveCommand(unsigned short logicalDrive, const Common::copy_ptr<typename Trait::Structure>& buffer,
                           unsigned int detail, unsigned int extra)
        : LogicalDriveCommand<Trait>(logicalDrive, buffer, detail, extra) {}
    ~SetLogicalDriveCommand() override {}

protected:
    void PreProcessCommand() override { Trait::ProcessBuffer(this->pBuffer(), BMICDevice::BMICRequest::WRITE); }
};

// A logical-drive command that moves no data.
template <class Trait>
class NoTransferLogicalDriveCommand : public LogicalDriveCommand<Trait> {
    static_assert(std::is_same<typename Trait::Structure, _NO_PAYLOAD>::value,
                  "a command without data carries the empty payload");

public:
    NoTransferLogicalDriveCommand(unsigned short logicalDrive, unsigned int detail, unsigned int extra)
        : LogicalDriveCommand<Trait>(logicalDrive, detail, Common::copy_ptr<_NO_PAYLOAD>(), extra) {}
    ~NoTransferLogicalDriveCommand() override {}

protected:
    // The payload is never sent; it is converted as a write would be.
    void PreProcessCommand() override { Trait::ProcessBuffer(this->pBuffer(), BMICDevice::BMICRequest::WRITE); }
};
