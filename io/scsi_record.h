// Builds the library's SCSI record from a request and completes the request
// from it; shared by the SCSI, pass-through and wrapped pass-through adapters.
#pragma once

#include "common/synchronizationtime.h"
#include "io/infomgr_abi.h"
#include "commands/ports/scsidevice.h"

namespace ScsiRecord {

// The extended modes (types 1 and 3) exist only on a controller's own handle.
uint32_t directionOf(uint32_t transferType, bool extendedModes);

// Zeroed record carrying the request's CDB, buffer, timeout and sense buffer.
_INFOMGR_SCSI_REQUEST fromRequest(const SCSIDevice::SCSIRequest& request);

bool complete(SCSIDevice::SCSIRequest& request, IMSTATUS status, const _INFOMGR_SCSI_REQUEST& record);

// Times one SCSI send; with the command module's profiling on, logs the time
// when the send is over, whichever way it ends.
class ProfiledSend {
public:
    ProfiledSend();
    ~ProfiledSend();
    ProfiledSend(const ProfiledSend&) = delete;
    ProfiledSend& operator=(const ProfiledSend&) = delete;

private:
    Common::Synchronization::ReportedTimer m_timer;
};

}  // namespace ScsiRecord
