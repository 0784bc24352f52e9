/*
 * Sends SCSI commands straight to a library handle and runs bus rescans. Transfer types 1 and 3 go
 * out only after the library reports that the handle supports extended modes; other types skip
 * that query. A rescan goes first to the host through the library, then to the controller through
 * CISSScan.
 */
#include "io/concretescsidevice.h"

#include "commands/cissscan.h"
#include "io/command_cache.h"
#include "io/infomgr_cache_entries.h"
#include "io/request_outcome.h"
#include "io/scsi_record.h"

namespace {

constexpr uint32_t kExtendedReadType = 1;
constexpr uint32_t kExtendedNoDataType = 3;
constexpr unsigned kRescanRecordSize = 10;

}  // namespace

ConcreteSCSIDevice::ConcreteSCSIDevice(IMHANDLE handle) : m_handle(handle) {}

bool ConcreteSCSIDevice::extendedModesAvailable(SCSIRequest& request) const {
    _INFOMGR_TRANSFER_CAPABILITIES capabilities{};
    uint32_t size = sizeof(capabilities);
    IMSTATUS status = InfoMgrGetObjectInfo2(m_handle, InfoMgr::kInfoTransferCapabilities, 0, &capabilities, &size);
    // A failed query leaves its status in the request, while a missing capability flag returns
    // false without setting one. The outcome must therefore be reset before this call, not after.
    if (status != InfoMgr::kStatusSuccess) {
        request.lowLevelStatus = static_cast<int32_t>(status);
        return false;
    }
    return (capabilities.dwFlags & InfoMgr::kTransferExtendedModes) != 0;
}

bool ConcreteSCSIDevice::sendSCSICommand(SCSIRequest& request) const {
    ScsiRecord::ProfiledSend profiled;
    RequestOutcome::reset(request);
    if (request.transferType == kExtendedReadType || request.transferType == kExtendedNoDataType) {
        if (!extendedModesAvailable(request)) return false;
    }
    _INFOMGR_SCSI_REQUEST record = ScsiRecord::fromRequest(request);
    uint32_t recordSize = sizeof(record);
    // Passes true for the direction, unlike the wrapped and bus-address senders, which have no
    // extended-mode check.
    IMSTATUS status =
        InfoMgrControlObject2(m_handle, InfoMgr::kControlScsi, ScsiRecord::directionOf(request.transferType, true),
                              RequestOutcome::cacheFlags(request), &record, &recordSize, nullptr, 0);
    return ScsiRecord::complete(request, status, record);
}

uint32_t ConcreteSCSIDevice::bufferSizeLimit() const { return 0; }

bool ConcreteSCSIDevice::rescanScsiBus() const {
    // Stands until the function returns, so requests made in either rescan step are not counted as
    // changes by noteChangeRequested.
    const ReadingRequests reading;
    uint8_t zeros[kRescanRecordSize] = {};
    uint32_t size = sizeof(zeros);
    if (InfoMgrSetObjectInfo2(m_handle, InfoMgr::kSetRescanScsiBus, 0, zeros, &size) != InfoMgr::kStatusSuccess)
        return false;
    // Then the controller rescans its own devices.
    ConcreteSCSIDevice copy(*this);
    // The scan runs on a copy because this method is const; the copy holds the same handle.
    CISSScan scan;
    return scan(copy);
}

IMHANDLE ConcreteSCSIDevice::handle() const { return m_handle; }

void ConcreteSCSIDevice::UpdateHandle(IMHANDLE handle) { m_handle = handle; }
