#include "io/concretebmicdevice.h"

#include "commands/commandmod.h"
#include "commands/reply_checks.h"
#include "common/clog.h"
#include "common/conversion.h"
#include "common/synchronizationtime.h"
#include "io/command_cache.h"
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

// The bytes of a read that every whole answer fills; 0 when there is nothing to check.
uint32_t wholeLengthOf(const BMICDevice::BMICRequest& request) {
    if (request.transferType != BMICDevice::BMICRequest::READ || !request.buffer) return 0;
    return request.wholeAnswerLength < request.bufferLength ? request.wholeAnswerLength : request.bufferLength;
}

// The library delivered the request and the controller reports data, in whole or in part.
bool claimsAnswer(IMSTATUS status, const _INFOMGR_BMIC_REQUEST& record) {
    return status == InfoMgr::kStatusSuccess && record.bScsiStatus == 0 &&
           (record.wCommandStatus == 0 || record.wCommandStatus == 2 || record.wCommandStatus == 3);
}

}  // namespace

ConcreteBMICDevice::ConcreteBMICDevice(IMHANDLE handle, bool remote, uint16_t maxLogicalUnits,
                                       uint16_t maxPhysicalUnits)
    : m_handle(handle), m_remote(remote), m_maxLogicalUnits(maxLogicalUnits), m_maxPhysicalUnits(maxPhysicalUnits) {}

bool ConcreteBMICDevice::isRemote() const { return m_remote; }

uint16_t ConcreteBMICDevice::maxLogicalUnits() const { return m_maxLogicalUnits; }

uint16_t ConcreteBMICDevice::maxPhysicalUnits() const { return m_maxPhysicalUnits; }

bool ConcreteBMICDevice::sendBMICCommand(BMICRequest& request) const {
    Common::Synchronization::ReportedTimer timer(Interface::CommandMod::profilingEnabled());
    const uint32_t whole = wholeLengthOf(request);
    ReplyChecks::MarkLeft left = ReplyChecks::MarkLeft::None;
    bool result = sendMarked(request, whole, false, left);
    // Only the mark's end left: cut inside the mark, or whole and ending as the mark does. Asked
    // again under the inverse mark, a whole reply leaves none of it.
    if (left == ReplyChecks::MarkLeft::End) {
        ForgetBMICRead(m_handle, request.command, request.detail, request.unit);
        result = sendMarked(request, whole, true, left);
    }
    // An answer that stopped short of the whole structure is no answer: it fails, and the cache
    // must not give it out again.
    if (left != ReplyChecks::MarkLeft::None) {
        ForgetBMICRead(m_handle, request.command, request.detail, request.unit);
        request.lowLevelStatus = ReplyChecks::UNSOUND_REPLY;
        result = false;
    }
    if (timer.running())
        Common::Logger().Log("Opcode %d took %s seconds", static_cast<int>(request.command),
                             Conversion::toString(timer.elapsedSeconds()).c_str());
    return result;
}

bool ConcreteBMICDevice::sendMarked(BMICRequest& request, uint32_t whole, bool inverse,
                                    ReplyChecks::MarkLeft& left) const {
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
    ReplyChecks::markTail(request.buffer, whole, inverse);
    IMSTATUS status = InfoMgrControlObject2(m_handle, InfoMgr::kControlBmic, directionOf(request.transferType),
                                            RequestOutcome::cacheFlags(request), &record, &recordSize, nullptr, 0);
    const bool result =
        RequestOutcome::complete(request, status, record.bScsiStatus, record.dwSenseLength, record.wCommandStatus);
    // A refusal keeps its own status, whatever the buffer holds.
    left = claimsAnswer(status, record) ? ReplyChecks::markLeft(request.buffer, whole, inverse)
                                        : ReplyChecks::MarkLeft::None;
    if (left == ReplyChecks::MarkLeft::All || (inverse && left != ReplyChecks::MarkLeft::None)) {
        ReplyChecks::clearMark(request.buffer, whole, inverse);
        left = ReplyChecks::MarkLeft::All;
    }
    return result;
}

void ConcreteBMICDevice::forgetAnswer(const BMICRequest& request) {
    ForgetBMICRead(m_handle, request.command, request.detail, request.unit);
}

uint32_t ConcreteBMICDevice::readSizeFromCacheFor(const unsigned char& opcode) { return m_sizeCache[opcode]; }

void ConcreteBMICDevice::WriteSizeToCacheFor(const unsigned char& opcode, const unsigned int& size) {
    m_sizeCache[opcode] = size;
}

IMHANDLE ConcreteBMICDevice::handle() const { return m_handle; }

void ConcreteBMICDevice::UpdateHandle(IMHANDLE handle) { m_handle = handle; }
