/*
 * Carries SCSI commands to a target behind the handle by placing each CDB inside a 16-byte wrapper
 * CDB that names the target's address. The request's outcome is reset, the wrapped record is sent
 * through the library, and the reply is written back to the same request. The BMIC half refuses
 * commands and keeps no sizes.
 */
#include "io/concretek9passthroughdevice.h"

#include "io/infomgr_cache_entries.h"
#include "io/request_outcome.h"
#include "io/scsi_record.h"

#include <cstring>

namespace {

constexpr uint8_t kWrapperOpcode = 197;
constexpr unsigned kWrappedCdbOffset = 3;

}  // namespace

ConcreteK9PassThroughDevice::ConcreteK9PassThroughDevice(IMHANDLE handle, uint8_t address)
    : m_handle(handle), m_address(address) {}

bool ConcreteK9PassThroughDevice::isRemote() const { return false; }

uint16_t ConcreteK9PassThroughDevice::maxLogicalUnits() const { return 0; }

uint16_t ConcreteK9PassThroughDevice::maxPhysicalUnits() const { return 0; }

bool ConcreteK9PassThroughDevice::sendBMICCommand(BMICRequest&) const { return false; }

uint32_t ConcreteK9PassThroughDevice::readSizeFromCacheFor(const unsigned char&) { return 0; }

void ConcreteK9PassThroughDevice::WriteSizeToCacheFor(const unsigned char&, const unsigned int&) {}

bool ConcreteK9PassThroughDevice::sendSCSICommand(SCSIRequest& request) const {
    RequestOutcome::reset(request);
    // The limit of 13 is the 16 wrapper bytes less the 3 that precede the CDB; a longer one would
    // overrun the wrapper.
    if (request.cdbLength > kMaxWrappedCdbLength) return false;
    uint8_t wrapper[kWrapperLength] = {};
    wrapper[0] = kWrapperOpcode;
    wrapper[1] = m_address;
    // A 6-byte CDB fills bytes 3 to 8; byte 2 and the tail stay zero from the initializer.
    if (request.cdbLength) std::memcpy(wrapper + kWrappedCdbOffset, request.cdb, request.cdbLength);
    _INFOMGR_SCSI_REQUEST record = ScsiRecord::fromRequest(request);
    // Replaces the CDB taken from the request with the wrapper, whose length is 16 whatever the
    // inner CDB's. The wrapper is on the stack, so it must outlive the call below.
    record.pCdb = wrapper;
    record.bCdbLength = kWrapperLength;
    uint32_t recordSize = sizeof(record);
    IMSTATUS status =
        InfoMgrControlObject2(m_handle, InfoMgr::kControlScsi, ScsiRecord::directionOf(request.transferType, false),
                              RequestOutcome::cacheFlags(request), &record, &recordSize, nullptr, 0);
    return ScsiRecord::complete(request, status, record);
}

uint32_t ConcreteK9PassThroughDevice::bufferSizeLimit() const { return 0; }

bool ConcreteK9PassThroughDevice::rescanScsiBus() const { return false; }

IMHANDLE ConcreteK9PassThroughDevice::handle() const { return m_handle; }

void ConcreteK9PassThroughDevice::UpdateHandle(IMHANDLE handle) { m_handle = handle; }
