// Base of every SCSI command: one object is one command with its outcome.
#pragma once

#include "commands/scsistatus.h"
#include "commands/ports/scsidevice.h"

#include <cstdint>

class ScsiCommand : public SCSIStatus {
public:
    // Transfer kinds of a SCSI request.
    static constexpr uint32_t DATA_FROM_DEVICE = 0;
    static constexpr uint32_t DATA_TO_DEVICE = 2;
    static constexpr uint32_t NO_DATA = 4;
    static constexpr int BUFFER_UNDERRUN = static_cast<int>(0x8000000C);
    static constexpr unsigned int SENSE_BUFFER_SIZE = 32;

    ScsiCommand();
    ~ScsiCommand() override;

    void NoCache(const bool& noCache);
    void PassThrough(const bool& passThrough);
    void SelectiveCache(const bool& selectiveCache);
    void SetTimeout(const unsigned int& timeout);

    // Runs the command once and judges what its last exchange left in the request.
    bool operator()(SCSIDevice& device);

    // Every exchange offers the command's whole sense buffer again.
    static void offerWholeSenseBuffer(SCSIDevice::SCSIRequest& request);

    // One exchange: sent, and answered with a good SCSI status and a command status of success or
    // of a short or long transfer.
    static bool exchange(SCSIDevice& device, SCSIDevice::SCSIRequest& request);

    // One exchange of a read that every whole answer fills to the end of its buffer: an answer
    // that stopped short of the end fails as one that failed its own checks.
    static bool exchangeWhole(SCSIDevice& device, SCSIDevice::SCSIRequest& request);

    // Fails the request as an answer that failed its own checks, and forgets the answer, so that
    // the next ask is not given it again; false.
    static bool unsoundAnswer(SCSIDevice& device, SCSIDevice::SCSIRequest& request);

protected:
    // Builds the CDB, exchanges it with the device and reads the answer.
    virtual bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) = 0;

private:
    bool m_bNoCache;
    bool m_bPassThrough;
    bool m_bSelectiveCache;
    uint32_t m_dwTimeout;
};
