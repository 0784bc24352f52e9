// Read buffers as long as the controller's answer. Controllers above 32 logical or 128 physical
// drives answer some reads with structures longer than their fixed part and report the whole
// length in the answer; that length is learnt once per controller and opcode with a probe send,
// and the controller's size cache keeps it for every later read of the opcode.
#pragma once

#include "common/ctlcopyptr.h"
#include "commands/bmiccommand.h"
#include "commands/ports/bmicdevice.h"
#include "commands/reply_checks.h"
#include "commands/structures/layout_limits.h"

#include <cstdint>

namespace ReadSizeDiscovery {

inline bool mayAnswerLonger(const BMICDevice& device) {
    return device.maxLogicalUnits() > LayoutLimits::FIXED_LOGICAL_DRIVES ||
           device.maxPhysicalUnits() > LayoutLimits::FIXED_PHYSICAL_DRIVES;
}

// One send of the request at the buffer's size. False when the send fails or the reply fails its
// checks; otherwise `size` is the answer's total length, or the structure's size when the length
// is missing or unbelievable. The length is read raw, before any byte-order conversion.
template <class Trait>
bool probeTotalLength(BMICDevice& device, BMICDevice::BMICRequest& request,
                      Common::copy_ptr<typename Trait::Structure>& buffer, uint32_t& size) {
    using Structure = typename Trait::Structure;
    request.buffer = buffer.get();
    request.bufferLength = buffer.size();
    if (!ReplyChecks::sendRead<Structure>(device, request)) return false;
    const unsigned char* field =
        reinterpret_cast<const unsigned char*>(buffer.get()) + Trait::offsetOfTotalLengthField();
    const uint32_t total = static_cast<uint32_t>(field[0]) | (static_cast<uint32_t>(field[1]) << 8) |
                           (static_cast<uint32_t>(field[2]) << 16) | (static_cast<uint32_t>(field[3]) << 24);
    size = total == 0 || total > LayoutLimits::LARGEST_TOTAL_LENGTH ? sizeof(Structure) : total;
    return true;
}

// Grows the buffer to the size the controller answers the trait's opcode with, learning that
// size on the first read of the opcode. The probe goes out with the request as the caller has
// filled it so far. A buffer is never shrunk; a grown one starts zero-filled. A probe without a
// sound answer fails the read with its outcome and learns nothing, so the next read probes
// again: read at the structure's size, a longer answer would pass its fixed part for the whole.
template <class Trait>
bool fitReadBuffer(BMICDevice& device, BMICDevice::BMICRequest& request,
                   Common::copy_ptr<typename Trait::Structure>& buffer) {
    using Structure = typename Trait::Structure;
    const unsigned char opcode = Trait::command();
    uint32_t size = device.readSizeFromCacheFor(opcode);
    if (size == 0) {
        size = sizeof(Structure);
        device.WriteSizeToCacheFor(opcode, size);
        if (mayAnswerLonger(device) && Trait::offsetOfTotalLengthField() != 0) {
            const bool probed = probeTotalLength<Trait>(device, request, buffer, size);
            device.WriteSizeToCacheFor(opcode, probed ? size : 0);
            if (!probed) return false;
            BmicCommand::offerWholeSenseBuffer(request);
        }
    }
    if (buffer.size() < size) buffer.resetZeroed(size);
    return true;
}

}  // namespace ReadSizeDiscovery
