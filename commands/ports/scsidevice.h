// Anything that takes SCSI command descriptor blocks.
#pragma once

#include <cstdint>

class SCSIDevice {
public:
    // One SCSI command: filled by a command object, completed by the adapter.
    struct SCSIRequest {
        // 0 read, 1 extended read mode, 2 write, 3 extended mode without data, 4 no data.
        uint32_t transferType = 0;
        uint32_t timeout = 0;
        uint8_t* cdb = nullptr;
        uint8_t cdbLength = 0;
        void* buffer = nullptr;
        uint32_t bufferLength = 0;
        int32_t lowLevelStatus = 0;  // out
        uint16_t commandStatus = 0;  // out
        uint8_t scsiStatus = 0;      // out
        uint8_t* sense = nullptr;
        uint32_t senseLength = 0;  // in/out
        uint8_t noCache = 0;
        uint8_t passThrough = 0;
        uint8_t selectiveCache = 0;
    };

    virtual bool sendSCSICommand(SCSIRequest& request) const = 0;
    virtual uint32_t bufferSizeLimit() const = 0;  // 0: no limit
    virtual bool rescanScsiBus() const = 0;
    // Forgets whatever is kept of the answer to this read, so that it is never answered again
    // (an answer that failed its own checks); a device that keeps nothing does nothing.
    virtual void forgetAnswer(const SCSIRequest&) {}
    virtual ~SCSIDevice() {}
};
