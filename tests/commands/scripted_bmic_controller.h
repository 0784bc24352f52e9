// A controller double for the command templates: configurable drive limits and locality, a
// per-opcode size cache, a log of every request as it was sent, and a hook that answers sends.
#pragma once

#include "commands/ports/bmicdevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

struct SentBmicRequest {
    BMICDevice::BMICRequest::EnTransferType transferType;
    uint8_t command;
    uint32_t detail;
    uint16_t unit;
    bool hasBuffer;
    uint32_t bufferLength;
    uint32_t extra;
    std::vector<unsigned char> bytes;  // what the buffer held when it was sent
    bool noCache = false, passThrough = false;
    uint32_t senseRoom = 0;  // the sense bytes the send offered room for
};

class ScriptedBmicController : public BMICDevice {
public:
    // Fills the answer of one send; its result is the send's result. The index counts sends from 0.
    using Answer = std::function<bool(BMICRequest& request, size_t index)>;

    ScriptedBmicController(uint16_t logical, uint16_t physical, bool remote = false)
        : logical(logical), physical(physical), remote(remote) {}

    bool isRemote() const override {
        ++remoteQueries;
        return remote;
    }
    uint16_t maxLogicalUnits() const override { return logical; }
    uint16_t maxPhysicalUnits() const override { return physical; }
    bool sendBMICCommand(BMICRequest& request) const override {
        SentBmicRequest sent{request.transferType,      request.command,      request.detail, request.unit,
                             request.buffer != nullptr, request.bufferLength, request.extra,  {}};
        const unsigned char* bytes = static_cast<const unsigned char*>(request.buffer);
        if (bytes) sent.bytes.assign(bytes, bytes + request.bufferLength);
        sent.noCache = request.noCache != 0;
        sent.passThrough = request.passThrough != 0;
        sent.senseRoom = request.senseLength;
        sent_.push_back(sent);
        return answer ? answer(request, sent_.size() - 1) : true;
    }
    uint32_t readSizeFromCacheFor(const unsigned char& opcode) override {
        auto found = sizes.find(opcode);
        return found == sizes.end() ? 0 : found->second;
    }
    void WriteSizeToCacheFor(const unsigned char& opcode, const unsigned int& size) override { sizes[opcode] = size; }
    // Notes each answer the controller is asked to forget, as the request stood.
    void forgetAnswer(const BMICRequest& request) override { forgotten.push_back(request); }

    const std::vector<SentBmicRequest>& sent() const { return sent_; }

    // Writes a little-endian 32-bit value into a read's buffer, if it fits.
    static void putLittleEndian(BMICRequest& request, uint32_t offset, uint32_t value) {
        unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
        if (!bytes || offset + 4 > request.bufferLength) return;
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
    // Makes a send look like a unit attention, which the call operator answers with a resend.
    static bool unitAttention(BMICRequest& request) {
        request.scsiStatus = 2;
        request.commandStatus = 1;
        request.sense[0] = 0x70;
        request.sense[2] = 6;
        request.senseLength = 18;
        return false;
    }
    static bool clean(BMICRequest& request) {
        request.scsiStatus = 0;
        request.commandStatus = 0;
        if (request.sense) request.sense[2] = 0;
        return true;
    }

    uint16_t logical, physical;
    bool remote;
    Answer answer;
    std::map<unsigned char, uint32_t> sizes;
    mutable int remoteQueries = 0;
    std::vector<BMICRequest> forgotten;

private:
    mutable std::vector<SentBmicRequest> sent_;
};
