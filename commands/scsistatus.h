// The outcome of one controller command and its description as an operation status value.
#pragma once

#include "common/ctllist.h"

// A description row for controller outcomes; 0xFFFF and 0xFF keys match any value.
struct _STATUS_DESCRIPTION {
    unsigned short wCommandStatus;
    unsigned char bScsiStatus;
    unsigned char bSenseKey;
    unsigned char bASC;
    unsigned char bASCQ;
    const char* pDescription;  // not owned; lives for the whole process
};

// A description row for management-library codes, compared exactly.
struct _LOW_LEVEL_STATUS_DESCRIPTION {
    int i32LowLevelStatus;
    const char* pDescription;  // not owned; lives for the whole process
};

// The process-wide lists, in precedence order; first use adds the built-in rows.
Common::list<_STATUS_DESCRIPTION>& getStatusDescriptionList();
Common::list<_LOW_LEVEL_STATUS_DESCRIPTION>& getLowLevelStatusDescriptionList();

class SCSIStatus {
public:
    static const char* const DEFAULT_SUCCESS;
    static const char* const DEFAULT_FAILURE;
    static const char* const DEFAULT_COMMUNICATION_ERROR;

    SCSIStatus();
    virtual ~SCSIStatus();

    int i32LowLevelStatus() const { return m_i32LowLevelStatus; }
    unsigned short wCommandStatus() const { return m_wCommandStatus; }
    unsigned char bScsiStatus() const { return m_bScsiStatus; }
    unsigned char bSenseKey() const { return m_bSenseKey; }
    unsigned char bASC() const { return m_bASC; }
    unsigned char bASCQ() const { return m_bASCQ; }

    bool hasStatusDescription() const;
    const char* statusDescription() const;

    static void AddStatusDescription(const unsigned short& wCommandStatus, const unsigned char& bScsiStatus,
                                     const unsigned char& bSenseKey, const unsigned char& bASC,
                                     const unsigned char& bASCQ, const char* description);
    static void AddStatusDescription(const int& i32LowLevelStatus, const char* description);
    static void RemoveStatusDescription(const unsigned short& wCommandStatus, const unsigned char& bScsiStatus,
                                        const unsigned char& bSenseKey, const unsigned char& bASC,
                                        const unsigned char& bASCQ);
    static void RemoveStatusDescription(const int& i32LowLevelStatus);

protected:
    // The executing operators of the command bases fill the outcome through these three steps.
    void resetOutcome();
    void recordLowLevelStatus(const int& i32LowLevelStatus);
    // Records both statuses when either is non-zero, with the sense codes taken from the first
    // `senseLength` bytes at `sense` (the bytes the device returned, within the buffer).
    void recordCommandStatus(const unsigned short& wCommandStatus, const unsigned char& bScsiStatus,
                             const unsigned char* sense, const unsigned int& senseLength);

    // What a transfer the device shortened or lengthened (command status 2 or 3) needs besides
    // that status to succeed: nothing for a BMIC command; for a SCSI command, its own result
    // and a SCSI status of 0.
    enum class ShortTransferRule { CommandStatusAlone, CommandResultAndScsiStatus };
    // The outcome of a command's last request, recorded: a write the device took in part
    // succeeds; a low-level failure fails; a command or SCSI status fails unless the transfer
    // was only short or long under the rule; otherwise the command's own result stands.
    template <class Request>
    bool judgeOutcome(const Request& request, bool writeUnderrun, bool sent, const unsigned char* sense,
                      unsigned int senseBufferSize, ShortTransferRule rule) {
        if (writeUnderrun) return true;
        if (request.lowLevelStatus != 0) {
            recordLowLevelStatus(request.lowLevelStatus);
            return false;
        }
        if (request.commandStatus != 0 || request.scsiStatus != 0) {
            const unsigned int returned = request.senseLength < senseBufferSize ? request.senseLength : senseBufferSize;
            recordCommandStatus(request.commandStatus, request.scsiStatus, sense, returned);
            const bool shortOrLong = request.commandStatus == 2 || request.commandStatus == 3;
            if (rule == ShortTransferRule::CommandStatusAlone) return shortOrLong;
            return shortOrLong && sent && request.scsiStatus == 0;
        }
        return sent;
    }

    bool m_bLowLevelOk;
    int m_i32LowLevelStatus;
    unsigned short m_wCommandStatus;
    unsigned char m_bScsiStatus;
    unsigned char m_bSenseKey;
    unsigned char m_bASC;
    unsigned char m_bASCQ;
};
