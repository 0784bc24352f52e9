// A controller command built from a command trait: it owns the command's buffer and fills the
// request for every attempt. Reads learn the controller's answer length once per opcode.
#pragma once

#include "commands/bmiccommand.h"
#include "common/ctlcopyptr.h"
#include "io/bmicdevice.h"

#include <cstdint>

template <class Trait>
class ControllerCommand : public BmicCommand {
 public:
  using Structure = typename Trait::Structure;

  // Controllers beyond these counts may answer with structures longer than their fixed part.
  static constexpr uint16_t FIXED_LAYOUT_LOGICAL_UNITS = 32;
  static constexpr uint16_t FIXED_LAYOUT_PHYSICAL_UNITS = 128;
  // A reported total length above this is not believed; the structure's own size is used.
  static constexpr uint32_t LARGEST_TOTAL_LENGTH = 64 * 1024;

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
    if (m_transferType == BMICDevice::BMICRequest::READ) fitReadBuffer(device, request);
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

 private:
  // Grows the buffer to the size the controller answers this opcode with, learning that size
  // on the first read of the opcode.
  void fitReadBuffer(BMICDevice& device, BMICDevice::BMICRequest& request) {
    const unsigned char opcode = Trait::command();
    uint32_t size = device.readSizeFromCacheFor(opcode);
    if (size == 0) {
      size = sizeof(Structure);
      device.WriteSizeToCacheFor(opcode, size);
      if (mayAnswerLonger(device) && Trait::offsetOfTotalLengthField() != 0) {
        size = probeTotalLength(device, request);
        device.WriteSizeToCacheFor(opcode, size);
      }
    }
    if (m_buffer.size() < size) {
      unsigned char* bytes = new unsigned char[size]();
      m_buffer = Common::copy_ptr<Structure>(reinterpret_cast<Structure*>(bytes), size);
    }
  }

  static bool mayAnswerLonger(const BMICDevice& device) {
    return device.maxLogicalUnits() > FIXED_LAYOUT_LOGICAL_UNITS ||
           device.maxPhysicalUnits() > FIXED_LAYOUT_PHYSICAL_UNITS;
  }

  // One send at the current buffer size; the answer's total length, or the structure's size when
  // the send fails or the length is missing or unbelievable.
  uint32_t probeTotalLength(BMICDevice& device, BMICDevice::BMICRequest& request) {
    request.buffer = m_buffer.get();
    request.bufferLength = m_buffer.size();
    if (!device.sendBMICCommand(request)) return sizeof(Structure);
    const unsigned char* field =
        reinterpret_cast<const unsigned char*>(m_buffer.get()) + Trait::offsetOfTotalLengthField();
    const uint32_t total = static_cast<uint32_t>(field[0]) | (static_cast<uint32_t>(field[1]) << 8) |
                           (static_cast<uint32_t>(field[2]) << 16) | (static_cast<uint32_t>(field[3]) << 24);
    if (total == 0 || total > LARGEST_TOTAL_LENGTH) return sizeof(Structure);
    return total;
  }
};

template <class Trait>
ControllerCommand<Trait>::~ControllerCommand() {}
