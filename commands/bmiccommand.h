// Base of every controller (BMIC) command: one object is one command with its outcome.
#pragma once

#include "commands/scsistatus.h"
#include "commands/ports/bmicdevice.h"

#include <cstdint>

class BmicCommand : public SCSIStatus {
public:
    // How a run waits before it resends; replaceable so that tests need not wait.
    typedef void (*RetryPause)(unsigned int milliseconds);
    static constexpr unsigned int MAX_SENDS = 61;
    static constexpr unsigned int RETRY_PAUSE_MS = 2000;
    static constexpr int BUFFER_UNDERRUN = static_cast<int>(0x8000000C);
    static constexpr unsigned int SENSE_BUFFER_SIZE = 32;

    BmicCommand();
    ~BmicCommand() override;

    void NoCache(const bool& noCache);
    void PassThrough(const bool& passThrough);
    void SelectiveCache(const bool& selectiveCache);
    void SetTimeout(const unsigned int& timeout);

    // Runs the command once, resending while the controller reports a transient condition.
    bool operator()(BMICDevice& device);

    // Installs the pause used between sends and returns the one it replaces.
    static RetryPause setRetryPause(RetryPause pause);

    // Every send offers the command's whole sense buffer again: the adapter shortens the length to
    // the sense a send returned, and a later send given less room would lose its sense.
    static void offerWholeSenseBuffer(BMICDevice::BMICRequest& request);

protected:
    virtual void PreProcessCommand();
    // Fills the command fields of the request and sends it through the device.
    virtual bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) = 0;
    virtual void PostProcessCommand();

private:
    bool m_bNoCache;
    bool m_bPassThrough;
    bool m_bSelectiveCache;
    uint32_t m_dwTimeout;
};
