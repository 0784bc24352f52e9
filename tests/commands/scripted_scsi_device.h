// A SCSI device that records every request and answers each from a script of prepared replies.
#pragma once

#include "commands/ports/scsidevice.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

struct ScriptedReply {
    std::vector<uint8_t> data;  // copied into a data-in buffer, as far as it fits
    uint8_t scsiStatus = 0;
    std::vector<uint8_t> sense;
    uint16_t commandStatus = 0;
};

struct RecordedRequest {
    std::vector<uint8_t> cdb;
    uint32_t transferType;
    bool hasBuffer;
    uint32_t bufferLength;
    std::vector<uint8_t> dataOut;
};

class ScriptedScsiDevice : public SCSIDevice {
public:
    std::deque<ScriptedReply> replies;  // an empty script answers good status without data
    // Handed back as is by bufferSizeLimit, so a test sets it before running a command that asks
    // for the limit.
    uint32_t limit = 0;
    mutable std::vector<RecordedRequest> seen;

    void reply(std::vector<uint8_t> data) { replies.push_back(ScriptedReply{std::move(data), 0, {}}); }
    // Queues a failure with status 2 and 18 bytes of sense in which only the response code and key
    // are set, so ASC and ASCQ stay zero.
    void fail(uint8_t senseKey) {
        ScriptedReply r;
        r.scsiStatus = 2;
        r.sense.assign(18, 0);
        r.sense[0] = 0x70;
        r.sense[2] = senseKey;
        replies.push_back(r);
    }

    // The CDBs of the answers the device is asked to forget.
    std::vector<std::vector<uint8_t>> forgotten;
    void forgetAnswer(const SCSIRequest& request) override {
        forgotten.emplace_back(request.cdb, request.cdb + request.cdbLength);
    }

    uint32_t bufferSizeLimit() const override { return limit; }
    bool rescanScsiBus() const override { return false; }
    // Logs the request before answering it. The result follows scsiStatus alone: a reply with a
    // nonzero commandStatus and scsiStatus 0 still returns true.
    bool sendSCSICommand(SCSIRequest& request) const override {
        RecordedRequest seenRequest{std::vector<uint8_t>(request.cdb, request.cdb + request.cdbLength),
                                    request.transferType,
                                    request.buffer != nullptr,
                                    request.bufferLength,
                                    {}};
        const uint8_t* data = static_cast<const uint8_t*>(request.buffer);
        // Only transfer type 2 keeps its payload, copied now because the buffer belongs to the
        // caller.
        if (request.transferType == 2 && data) seenRequest.dataOut.assign(data, data + request.bufferLength);
        seen.push_back(seenRequest);
        ScriptedReply r;
        if (!replies.empty()) {
            r = replies.front();
            // The send is const but uses up the script; the cast is valid only while the device
            // object itself is not declared const.
            const_cast<ScriptedScsiDevice*>(this)->replies.pop_front();
        }
        // Four reply bytes for an eight-byte buffer change the first four and leave the rest as
        // they were.
        if (request.transferType == 0 && request.buffer && !r.data.empty())
            std::memcpy(request.buffer, r.data.data(), std::min<size_t>(r.data.size(), request.bufferLength));
        request.scsiStatus = r.scsiStatus;
        request.commandStatus = r.commandStatus;
        // As the adapters do: no more sense than the room the request offers.
        const size_t offered = request.sense ? std::min<size_t>(request.senseLength, 32) : 0;
        const size_t delivered = std::min(r.sense.size(), offered);
        if (delivered) std::memcpy(request.sense, r.sense.data(), delivered);
        // Room offered on the way in, bytes delivered on the way out. Reusing the request without
        // restoring it offers only that much room next time.
        request.senseLength = static_cast<uint32_t>(delivered);
        return r.scsiStatus == 0;
    }
};

// Overwrites four existing bytes, highest first: 0x00000200 becomes 00 00 02 00. The vector is not
// grown, so offset + 4 must not exceed its size.
inline void putBigEndian32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    bytes[offset] = static_cast<uint8_t>(value >> 24);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 16);
    bytes[offset + 2] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 3] = static_cast<uint8_t>(value);
}
