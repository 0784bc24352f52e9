// Anything that takes controller (BMIC) commands.
#pragma once

#include <cstdint>

class BMICDevice {
public:
    // One BMIC command: filled by a command object, completed by the adapter.
    struct BMICRequest {
        enum EnTransferType : uint32_t { READ = 0, WRITE = 1, NONE = 2 };

        EnTransferType transferType = READ;
        uint32_t timeout = 0;
        uint8_t command = 0;  // opcode
        uint32_t detail = 0;
        uint16_t unit = 0;  // low byte: unit; high byte: second unit byte
        void* buffer = nullptr;
        uint32_t bufferLength = 0;
        int32_t lowLevelStatus = 0;  // out: non-zero return of the control call
        uint16_t commandStatus = 0;  // out
        uint8_t scsiStatus = 0;      // out
        uint8_t* sense = nullptr;
        uint32_t senseLength = 0;  // in: bytes available; out: bytes returned
        uint32_t extra = 0;
        uint8_t noCache = 0;
        uint8_t passThrough = 0;
        uint8_t selectiveCache = 0;
        // A read: the bytes every whole answer fills, the structure's fixed part; 0 when the
        // command cannot tell. An answer that stops short of them fails.
        uint32_t wholeAnswerLength = 0;
    };

    virtual bool isRemote() const = 0;
    virtual uint16_t maxLogicalUnits() const = 0;
    virtual uint16_t maxPhysicalUnits() const = 0;
    virtual bool sendBMICCommand(BMICRequest& request) const = 0;
    virtual uint32_t readSizeFromCacheFor(const unsigned char& opcode) = 0;
    virtual void WriteSizeToCacheFor(const unsigned char& opcode, const unsigned int& size) = 0;
    // Forgets whatever is kept of the answer to this read, so that it is never answered again
    // (a reply that failed its own checks); a device that keeps nothing does nothing.
    virtual void forgetAnswer(const BMICRequest&) {}
    virtual ~BMICDevice() {}
};
