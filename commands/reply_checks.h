// What a whole and self-consistent controller answer looks like. A read whose reply fails these
// checks is a failed read: the command fails, and nothing keeps or uses the reply.
//
// The management library does not say how many bytes a read returned. The adapter therefore marks
// the last bytes of the structure's fixed part before the send: a controller answers at least the
// whole fixed part, so an answer that stopped short of it leaves at least the mark's last byte in
// place. One that leaves only the end of the mark may have stopped inside it, or be whole and end
// as the mark does; asked again under the inverse mark, a whole answer no longer ends so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "commands/ports/bmicdevice.h"
#include "commands/structures/wire_layout.h"

namespace ReplyChecks {

// The bytes of the mark; no structure of the controller ends in this pattern.
constexpr std::uint32_t MARK_LENGTH = 8;
// The outcome a read is left with when its reply is short or fails the checks; this program's
// code, never one of the library's.
constexpr int UNSOUND_REPLY = static_cast<int>(0x80000010);

// Marks the end of the first `length` bytes of a read buffer before it is sent; `inverse` marks
// with the complement of the mark, for a read asked again.
void markTail(void* buffer, std::uint32_t length, bool inverse = false);
// How much of the mark a reply left at the end of those bytes.
enum class MarkLeft {
    None,  // the reply reached the end
    End,   // the mark's end, not all of it: a reply cut inside the mark, or a whole one ending so
    All,   // the reply stopped before the mark
};
MarkLeft markLeft(const void* buffer, std::uint32_t length, bool inverse = false);
// Replaces what is left of the mark by zeros, so the buffer holds what came and zeros behind it,
// like a buffer that was never marked.
void clearMark(void* buffer, std::uint32_t length, bool inverse = false);

// An answer that states its own length, known only once it came (the access-control reports):
// the whole buffer is marked before the send, each byte by its place, so an answer that stopped
// short of the end it states leaves the mark just before that end: at least half the mark, or
// the whole of a shorter end.
void markAnswer(void* buffer, std::uint32_t length);
// True when the answer stopped short of `end` (at most `length`). The bytes from `end` on are
// zeroed, and all of them when it stopped short.
bool answerStoppedShort(void* buffer, std::uint32_t length, std::uint32_t end);

// Characters as a controller reports a name: printable, or zero bytes.
bool textOrZeros(const void* bytes, std::size_t size);

// A little-endian number of the reply, 0 where the reply does not hold it.
std::uint64_t numberAt(const void* buffer, std::uint32_t length, std::uint32_t offset, std::uint32_t width);

// The members that carry a structure's own lengths; null where it has none.
struct LengthFields {
    const ControllerStructures::MemberLayout* total;
    const ControllerStructures::MemberLayout* fixed;
};
LengthFields lengthFieldsOf(const ControllerStructures::StructureLayout& layout);
// A structure that carries its own lengths reports them as a true controller does: each of them
// none, or long enough to hold its own field; a fixed part of at most 64 KiB and a total no
// shorter than the fixed part.
bool lengthsHold(const LengthFields& fields, const void* buffer, std::uint32_t length);

// The checks of one structure beyond its lengths; true for a structure without any.
bool contentsHold(const ControllerStructures::StructureLayout& layout, const void* buffer, std::uint32_t length);

// The checks of a block read to be written back whole, beyond those of every read; true for a
// structure without any. Its write would carry every byte of the reply.
bool holdsForWriteBack(const ControllerStructures::StructureLayout& layout, const void* buffer, std::uint32_t length);

template <class Structure>
bool holdsTogether(const void* buffer, std::uint32_t length) {
    const ControllerStructures::StructureLayout& layout = ControllerStructures::LayoutOf<Structure>::layout;
    // A layout is constant, so its length members are looked up once.
    static const LengthFields fields = lengthFieldsOf(layout);
    return lengthsHold(fields, buffer, length) && contentsHold(layout, buffer, length);
}

// What came back for a read.
enum class ReadOutcome {
    Failed,   // the library or the controller reported a failure, left in the request as it is
    Unsound,  // an answer that stopped short of its structure or failed its checks
    Sound,
};

// Whether a sent read came back with an answer, as the command judges its outcome: a short or long
// transfer stands whatever else is reported.
inline bool answered(const BMICDevice::BMICRequest& request, bool sent) {
    const bool shortOrLong = request.commandStatus == 2 || request.commandStatus == 3;
    const bool clean = request.commandStatus == 0 && request.scsiStatus == 0;
    return request.lowLevelStatus == 0 && (shortOrLong || (clean && sent));
}

// Fails the read as a reply that failed its checks, and has the device forget it; false.
inline bool unsoundReply(BMICDevice& device, BMICDevice::BMICRequest& request) {
    device.forgetAnswer(request);
    request.lowLevelStatus = UNSOUND_REPLY;
    return false;
}

// Sends a read and checks what came back; a reply that is not sound is forgotten by the device.
// A reply the adapter found short has failed already, with UNSOUND_REPLY.
template <class Structure>
ReadOutcome sendChecked(BMICDevice& device, BMICDevice::BMICRequest& request) {
    request.wholeAnswerLength = sizeof(Structure);
    const bool sent = device.sendBMICCommand(request);
    if (!answered(request, sent)) return ReadOutcome::Failed;
    if (holdsTogether<Structure>(request.buffer, request.bufferLength)) return ReadOutcome::Sound;
    device.forgetAnswer(request);
    return ReadOutcome::Unsound;
}

// The send of a read command: an unsound reply fails the send with UNSOUND_REPLY. A read that
// fails leaves its buffer zero-filled, as a read that got nothing: a caller that takes the
// zero-filled structure for "not answered" must not find the bytes of a bad reply there.
template <class Structure>
bool sendRead(BMICDevice& device, BMICDevice::BMICRequest& request) {
    const ReadOutcome outcome = sendChecked<Structure>(device, request);
    if (outcome == ReadOutcome::Unsound) request.lowLevelStatus = UNSOUND_REPLY;
    if (outcome != ReadOutcome::Sound && request.buffer != nullptr)
        std::memset(request.buffer, 0, request.bufferLength);
    return outcome == ReadOutcome::Sound;
}

}  // namespace ReplyChecks
