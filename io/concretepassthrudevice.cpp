/*
 * Sends SCSI commands to a device that has no handle of its own here, naming it by its
 * controller's handle and an 8-byte bus address. Each send puts that address and the ordinary SCSI
 * record into one pass-through record, and completes the request from the nested part.
 */
#include "io/concretepassthrudevice.h"

#include "io/infomgr_cache_entries.h"
#include "io/request_outcome.h"
#include "io/scsi_record.h"

#include <cstring>

ConcretePassThruDevice::ConcretePassThruDevice() {}

ConcretePassThruDevice::ConcretePassThruDevice(const _DEVICE_ADDRESS& address) : m_address(address) {}

bool ConcretePassThruDevice::sendSCSICommand(SCSIRequest& request) const {
    ScsiRecord::ProfiledSend profiled;
    // A default-built device has a null controller until UpdateAddress supplies one, and sends
    // nothing before then.
    if (!m_address.controller) return false;
    RequestOutcome::reset(request);
    _INFOMGR_PASSTHRU_REQUEST record{};
    // The count is the record field's size, so that field must not grow beyond the 8 bytes of
    // busAddress.
    std::memcpy(record.bBusAddress, m_address.busAddress, sizeof(record.bBusAddress));
    record.request = ScsiRecord::fromRequest(request);
    uint32_t recordSize = sizeof(record);
    IMSTATUS status = InfoMgrControlObject2(m_address.controller, InfoMgr::kControlPassThrough,
                                            ScsiRecord::directionOf(request.transferType, false),
                                            RequestOutcome::cacheFlags(request), &record, &recordSize, nullptr, 0);
    return ScsiRecord::complete(request, status, record.request);
}

uint32_t ConcretePassThruDevice::bufferSizeLimit() const { return 0; }

bool ConcretePassThruDevice::rescanScsiBus() const { return false; }

const ConcretePassThruDevice::_DEVICE_ADDRESS& ConcretePassThruDevice::address() const { return m_address; }

void ConcretePassThruDevice::UpdateAddress(const _DEVICE_ADDRESS& address) { m_address = address; }
