#include "io/concretebmicdevice.h"

#include "commands/commandmod.h"
#include "common/clog.h"
#include "common/conversion.h"
#include "common/synchronizationtime.h"
#include "io/infomgr_cache_entries.h"
#include "io/request_outcome.h"

namespace {

uint32_t directionOf(BMICDevice::BMICRequest::EnTransferType type) {
    switch (type) {
        case BMICDevice::BMICRequest::READ:
            return InfoMgr::kDirectionFromDevice;
        case BMICDevice::BMICRequest::WRITE:
            return InfoMgr::kDirectionToDevice;
        default:
            return InfoMgr::kDirectionNone;
    }
}

}  // namespace

ConcreteBMICDevice::ConcreteBMICDevice(IMHANDLE handle, bool remote, uint16_t maxLogicalUnits,
                                       uint16_t maxPhysicalUnits)
    : m_handle(handle), m_remote(remote), m_maxLogicalUnits(maxLogicalUnits), m_maxPhysicalUnits(maxPhysicalUnits) {}

bool ConcreteBMICDevice::isRemote() const { return m_remote; }

uint16_t ConcreteBMICDevice::maxLogicalUnits() const { return m_maxLogicalUnits; }

uint16_t ConcreteBMICDevice::maxPhysicalUnits() const { return m_maxPhysicalUnits; }

bool ConcreteBMICDevice::sendBMICCommand(BMICRequest& request) const {
    Common::Synchronization::Timer timer;
    RequestOutcome::reset(request);
    _INFOMGR_BMIC_REQUEST record{};
    record.bOpcode = request.command;
    record.dwDetail = request.detail;
    record.wUnit = request.unit;
    record.pBuffer = request.buffer;
    record.dwBufferLength = request.bufferLength;
    record.dwTimeout = request.timeout;
    record.pSenseBuffer = request.sense;
    record.dwSenseLength = request.senseLength;
    record.dwExtra = request.extra;
    uint32_t recordSize = sizeof(record);
    IMSTATUS status = InfoMgrControlObject2(m_handle, InfoMgr::kControlBmic, directionOf(request.transferType),
                                            RequestOutcome::cacheFlags(request), &record, &recordSize, nullptr, 0);
    const bool result =
        RequestOutcome::complete(request, status, record.bScsiStatus, record.dwSenseLength, record.wCommandStatus);
    if (Interface::CommandMod::profilingEnabled())
        Common::Logger().Log("Opcode %d took %s seconds", static_cast<int>(request.command),
                             Conversion::toString(timer.elapsedSeconds()).c_str());
    return result;
}

uint32_t ConcreteBMICDevice::readSizeFromCacheFor(const unsigned char& opcode) { return m_sizeCache[opcode]; }

void ConcreteBMICDevice::WriteSizeToCacheFor(const unsigned char& opcode, const unsigned int& size) {
    m_sizeCache[opcode] = size;
}

IMHANDLE ConcreteBMICDevice::handle() const { return m_handle; }

void ConcreteBMICDevice::UpdateHandle(IMHANDLE handle) { m_handle = handle; }
