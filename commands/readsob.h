// Reads a controller's serial output buffer: a header of 32-bit words, then the firmware's log text.
#pragma once

#include "commands/scsicommand.h"

#include <cstdint>

class ReadSOB : public ScsiCommand {
public:
    static constexpr uint32_t HEADER_LENGTH = 1024;
    // Largest length a READ BUFFER CDB can carry.
    static constexpr uint32_t LARGEST_LENGTH = 0xFFFFFF;
    // Re-reads allowed while the announced length keeps changing.
    static constexpr unsigned int MOST_REREADS = 8;

    ReadSOB();
    ~ReadSOB() override;
    ReadSOB(const ReadSOB&) = delete;
    ReadSOB& operator=(const ReadSOB&) = delete;

    // The buffer of the last successful run; null when none succeeded.
    const unsigned char* pBuffer() const;
    // The bytes that buffer holds; 0 when none succeeded.
    unsigned int length() const;

    // One read of the given length into the given buffer.
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request, unsigned char* buffer,
                     const unsigned int& length);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    unsigned char* m_pBuffer;
    unsigned int m_length;
};
