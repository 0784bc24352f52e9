/*
 * Keeps the outcome of one command and turns it into an operation status string by searching two
 * process-wide tables, one for controller outcomes and one for low-level codes. An executing
 * command first resets the outcome, then records either a low-level failure or the command and
 * SCSI statuses with decoded sense codes. The description is looked up only when asked for, so it
 * reflects the tables as they are at that moment. The first matching row wins and new rows go to
 * the end, which makes the order of additions part of the behaviour.
 */
#include "commands/scsistatus.h"

#include "commands/sensedata.h"
#include "core/kelmmod.h"

namespace OR = Interface::KELMMod::OperationReturn;

const char* const SCSIStatus::DEFAULT_SUCCESS = OR::ATTR_VALUE_STATUS_SUCCESS;
const char* const SCSIStatus::DEFAULT_FAILURE = OR::ATTR_VALUE_STATUS_FAILURE;
const char* const SCSIStatus::DEFAULT_COMMUNICATION_ERROR = OR::ATTR_VALUE_STATUS_COMMUNICATION_ERROR;

namespace {

const unsigned short kAnyCommandStatus = 0xFFFF;
const unsigned char kAnyByte = 0xFF;

// Only the row's side can be a wildcard: a recorded value of 0xFF matches a row holding 0xFF
// there, but not one holding 0x00.
bool keyMatches(unsigned short key, unsigned short value) { return key == kAnyCommandStatus || key == value; }
bool keyMatches(unsigned char key, unsigned char value) { return key == kAnyByte || key == value; }

// Compares keys literally, wildcards included, so removing a row with 0xFF keys takes the same
// 0xFF keys and does not touch narrower rows.
bool sameKey(const _STATUS_DESCRIPTION& row, unsigned short commandStatus, unsigned char scsiStatus,
             unsigned char senseKey, unsigned char asc, unsigned char ascq) {
    return row.wCommandStatus == commandStatus && row.bScsiStatus == scsiStatus && row.bSenseKey == senseKey &&
           row.bASC == asc && row.bASCQ == ascq;
}

}  // namespace

Common::list<_STATUS_DESCRIPTION>& getStatusDescriptionList() {
    static Common::list<_STATUS_DESCRIPTION> list;
    static bool builtInRowsAdded = false;
    // Set before adding: each add comes back here and must find the list as it is.
    if (!builtInRowsAdded) {
        builtInRowsAdded = true;
        SCSIStatus::AddStatusDescription(0x0000, 0x00, 0x00, 0x00, 0x00, SCSIStatus::DEFAULT_SUCCESS);
        // Short and long transfers read as success whatever the other codes say: command status 2
        // with SCSI status 0 and sense key 5 misses the first row on its command status and stops
        // here.
        SCSIStatus::AddStatusDescription(0x0002, kAnyByte, kAnyByte, kAnyByte, kAnyByte, SCSIStatus::DEFAULT_SUCCESS);
        SCSIStatus::AddStatusDescription(0x0003, kAnyByte, kAnyByte, kAnyByte, kAnyByte, SCSIStatus::DEFAULT_SUCCESS);
        SCSIStatus::AddStatusDescription(0x0004, kAnyByte, kAnyByte, kAnyByte, kAnyByte, SCSIStatus::DEFAULT_FAILURE);
    }
    return list;
}

Common::list<_LOW_LEVEL_STATUS_DESCRIPTION>& getLowLevelStatusDescriptionList() {
    static Common::list<_LOW_LEVEL_STATUS_DESCRIPTION> list;
    static bool builtInRowsAdded = false;
    if (!builtInRowsAdded) {
        builtInRowsAdded = true;
        SCSIStatus::AddStatusDescription(0, SCSIStatus::DEFAULT_SUCCESS);
    }
    return list;
}

SCSIStatus::SCSIStatus() { resetOutcome(); }

SCSIStatus::~SCSIStatus() {}

void SCSIStatus::resetOutcome() {
    m_bLowLevelOk = true;
    m_i32LowLevelStatus = 0;
    m_wCommandStatus = 0;
    m_bScsiStatus = 0;
    m_bSenseKey = 0;
    m_bASC = 0;
    m_bASCQ = 0;
}

void SCSIStatus::recordLowLevelStatus(const int& i32LowLevelStatus) {
    m_i32LowLevelStatus = i32LowLevelStatus;
    // Sends later lookups to the low-level table, whatever the controller statuses hold.
    m_bLowLevelOk = false;
}

void SCSIStatus::recordCommandStatus(const unsigned short& wCommandStatus, const unsigned char& bScsiStatus,
                                     const unsigned char* sense, const unsigned int& senseLength) {
    // Two zero statuses mean success, which resetOutcome already left in the fields.
    if (wCommandStatus == 0 && bScsiStatus == 0) return;
    m_wCommandStatus = wCommandStatus;
    m_bScsiStatus = bScsiStatus;
    // With fewer than two sense bytes the codes stay at the zeros from the reset, and the lookup
    // can still match on the two statuses.
    if (senseLength >= 2) {
        const SenseData::SenseCodes codes = SenseData::decodeSense(sense, senseLength);
        m_bSenseKey = codes.senseKey;
        m_bASC = codes.asc;
        m_bASCQ = codes.ascq;
    }
}

namespace {

const _STATUS_DESCRIPTION* firstMatchingRow(unsigned short commandStatus, unsigned char scsiStatus,
                                            unsigned char senseKey, unsigned char asc, unsigned char ascq) {
    const Common::list<_STATUS_DESCRIPTION>& list = getStatusDescriptionList();
    for (Common::list<_STATUS_DESCRIPTION>::const_iterator it = list.begin(); it != list.end(); ++it) {
        const _STATUS_DESCRIPTION& row = *it;
        if (keyMatches(row.wCommandStatus, commandStatus) && keyMatches(row.bScsiStatus, scsiStatus) &&
            keyMatches(row.bSenseKey, senseKey) && keyMatches(row.bASC, asc) && keyMatches(row.bASCQ, ascq)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

bool SCSIStatus::hasStatusDescription() const {
    // A low-level failure counts as described even without a row of its own, since
    // statusDescription then has the communication error to give.
    if (!m_bLowLevelOk) return true;
    return firstMatchingRow(m_wCommandStatus, m_bScsiStatus, m_bSenseKey, m_bASC, m_bASCQ) != nullptr;
}

const char* SCSIStatus::statusDescription() const {
    if (m_bLowLevelOk) {
        const _STATUS_DESCRIPTION* row =
            firstMatchingRow(m_wCommandStatus, m_bScsiStatus, m_bSenseKey, m_bASC, m_bASCQ);
        // With just the built-in rows, command status 1 with SCSI status 2 matches none and reads
        // as DEFAULT_FAILURE.
        return row != nullptr ? row->pDescription : DEFAULT_FAILURE;
    }
    const Common::list<_LOW_LEVEL_STATUS_DESCRIPTION>& list = getLowLevelStatusDescriptionList();
    for (Common::list<_LOW_LEVEL_STATUS_DESCRIPTION>::const_iterator it = list.begin(); it != list.end(); ++it) {
        if (it->i32LowLevelStatus == m_i32LowLevelStatus) return it->pDescription;
    }
    return DEFAULT_COMMUNICATION_ERROR;
}

void SCSIStatus::AddStatusDescription(const unsigned short& wCommandStatus, const unsigned char& bScsiStatus,
                                      const unsigned char& bSenseKey, const unsigned char& bASC,
                                      const unsigned char& bASCQ, const char* description) {
    // Removing first keeps one row per key; a key added again moves to the end, behind other rows
    // that may match the same outcome. The removal also brings in the built-in rows before the
    // first push, so these precede a caller's rows.
    RemoveStatusDescription(wCommandStatus, bScsiStatus, bSenseKey, bASC, bASCQ);
    const _STATUS_DESCRIPTION row = {wCommandStatus, bScsiStatus, bSenseKey, bASC, bASCQ, description};
    getStatusDescriptionList().push_back(row);
}

void SCSIStatus::AddStatusDescription(const int& i32LowLevelStatus, const char* description) {
    RemoveStatusDescription(i32LowLevelStatus);
    const _LOW_LEVEL_STATUS_DESCRIPTION row = {i32LowLevelStatus, description};
    getLowLevelStatusDescriptionList().push_back(row);
}

void SCSIStatus::RemoveStatusDescription(const unsigned short& wCommandStatus, const unsigned char& bScsiStatus,
                                         const unsigned char& bSenseKey, const unsigned char& bASC,
                                         const unsigned char& bASCQ) {
    Common::list<_STATUS_DESCRIPTION>& list = getStatusDescriptionList();
    for (Common::list<_STATUS_DESCRIPTION>::iterator it = list.begin(); it != list.end(); ++it) {
        if (sameKey(*it, wCommandStatus, bScsiStatus, bSenseKey, bASC, bASCQ)) {
            list.erase(it);
            return;
        }
    }
}

void SCSIStatus::RemoveStatusDescription(const int& i32LowLevelStatus) {
    Common::list<_LOW_LEVEL_STATUS_DESCRIPTION>& list = getLowLevelStatusDescriptionList();
    for (Common::list<_LOW_LEVEL_STATUS_DESCRIPTION>::iterator it = list.begin(); it != list.end(); ++it) {
        if (it->i32LowLevelStatus == i32LowLevelStatus) {
            list.erase(it);
            return;
        }
    }
}
