/*
 * Carries one SCSI send between the caller's request and the library's record: a direction is
 * chosen, the record is filled, and the outcome is copied back into the request.
 */
#include "io/scsi_record.h"

#include "commands/commandmod.h"
#include "common/clog.h"
#include "common/conversion.h"
#include "io/request_outcome.h"

namespace ScsiRecord {

uint32_t directionOf(uint32_t transferType, bool extendedModes) {
    switch (transferType) {
        case 0:
            return InfoMgr::kDirectionFromDevice;
        case 2:
            return InfoMgr::kDirectionToDevice;
        case 1:
            // Without the extended modes, types 1 and 3 fall back to no direction, just as an
            // unknown type does.
            return extendedModes ? InfoMgr::kDirectionExtendedRead : InfoMgr::kDirectionNone;
        case 3:
            return extendedModes ? InfoMgr::kDirectionExtendedWrite : InfoMgr::kDirectionNone;
        default:
            return InfoMgr::kDirectionNone;
    }
}

_INFOMGR_SCSI_REQUEST fromRequest(const SCSIDevice::SCSIRequest& request) {
    _INFOMGR_SCSI_REQUEST record{};
    // The record borrows the request's CDB, data and sense pointers, so those buffers must outlive
    // it.
    record.pCdb = request.cdb;
    record.bCdbLength = request.cdbLength;
    record.pBuffer = request.buffer;
    record.dwBufferLength = request.bufferLength;
    record.dwTimeout = request.timeout;
    record.pSenseBuffer = request.sense;
    record.dwSenseLength = request.senseLength;
    return record;
}

bool complete(SCSIDevice::SCSIRequest& request, IMSTATUS status, const _INFOMGR_SCSI_REQUEST& record) {
    return RequestOutcome::complete(request, status, record.bScsiStatus, record.dwSenseLength, record.wCommandStatus);
}

ProfiledSend::ProfiledSend() : m_timer(Interface::CommandMod::profilingEnabled()) {}

// Logging from the destructor covers early returns and exceptions too, as long as the object's
// scope encloses the send.
ProfiledSend::~ProfiledSend() {
    if (m_timer.running())
        Common::Logger().Log("SCSI Command took %s seconds", Conversion::toString(m_timer.elapsedSeconds()).c_str());
}

}  // namespace ScsiRecord
