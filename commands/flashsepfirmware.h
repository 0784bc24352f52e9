// Downloads firmware to an enclosure processor with WRITE BUFFER, whole or in chunks.
#pragma once

#include "commands/scsicommand.h"

#include <cstdint>

class FlashSEPFirmware : public ScsiCommand {
public:
    enum EnFlashType : uint32_t {
        SAVE_WHOLE = 0,                  // download and save, one command
        SAVE_IN_CHUNKS = 1,              // with offsets and save, 4,096-byte chunks
        SAVE_RECORDS = 2,                // with offsets and save, S-record chunks
        DEFER_RECORDS = 3,               // with offsets, save and defer activation, S-record chunks
        DEFER_IN_CHUNKS_AT_OFFSETS = 4,  // as 3 in 4,096-byte chunks, each at its place in the image
        ACTIVATE_DEFERRED = 5,           // activate deferred microcode
    };

    static constexpr unsigned int CHUNK_LENGTH = 4096;
    static constexpr unsigned int RECORD_CHUNK_LENGTH = 11264;
    static constexpr unsigned int MOST_UNIT_ATTENTIONS = 10;
    static constexpr unsigned int MOST_QUEUE_FULLS = 12000;
    static constexpr unsigned int QUEUE_FULL_PAUSE_MS = 50;

    FlashSEPFirmware(FlashSEPFirmware::EnFlashType const& type, unsigned char* image, unsigned int const& length);

    // Sense bytes 3 to 6 of the last failed chunk.
    uint32_t addtionalStatus() const;

    // Sends one chunk of the image.
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request, unsigned char* chunk,
                     const unsigned int& length);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    bool sendInChunks(SCSIDevice& device, SCSIDevice::SCSIRequest& request);
    bool sendRecords(SCSIDevice& device, SCSIDevice::SCSIRequest& request);

    EnFlashType m_eType;
    unsigned char* m_pImage;
    uint32_t m_dwLength;
    uint32_t m_dwAdditionalStatus;
};
