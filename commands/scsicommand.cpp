#include "commands/scsicommand.h"

#include "commands/reply_checks.h"

ScsiCommand::ScsiCommand() : m_bNoCache(false), m_bPassThrough(false), m_bSelectiveCache(false), m_dwTimeout(0) {}

ScsiCommand::~ScsiCommand() {}

void ScsiCommand::NoCache(const bool& noCache) { m_bNoCache = noCache; }
void ScsiCommand::PassThrough(const bool& passThrough) { m_bPassThrough = passThrough; }
void ScsiCommand::SelectiveCache(const bool& selectiveCache) { m_bSelectiveCache = selectiveCache; }
void ScsiCommand::SetTimeout(const unsigned int& timeout) { m_dwTimeout = timeout; }

bool ScsiCommand::exchange(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    offerWholeSenseBuffer(request);
    if (!device.sendSCSICommand(request) || request.scsiStatus != 0) return false;
    // A command status other than a short or long transfer fails the exchange, so a command of
    // several exchanges does not go on from an answer that never came.
    return request.commandStatus == 0 || request.commandStatus == 2 || request.commandStatus == 3;
}

bool ScsiCommand::exchangeWhole(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // The library does not say how much came: the buffer's end is marked before the send, and an
    // answer that stopped short leaves the mark's end in place. A whole answer may end as the mark
    // does; asked again under the inverse mark, it no longer does.
    for (const bool inverse : {false, true}) {
        ReplyChecks::markTail(request.buffer, request.bufferLength, inverse);
        if (!exchange(device, request)) return false;
        if (ReplyChecks::markLeft(request.buffer, request.bufferLength, inverse) == ReplyChecks::MarkLeft::None)
            return true;
    }
    return unsoundAnswer(device, request);
}

bool ScsiCommand::unsoundAnswer(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    request.lowLevelStatus = ReplyChecks::UNSOUND_REPLY;
    device.forgetAnswer(request);
    return false;
}

void ScsiCommand::offerWholeSenseBuffer(SCSIDevice::SCSIRequest& request) {
    // A device shortens the length to the sense it returned; a later exchange of the
    // same command must again offer the whole buffer, or its refusal brings no sense.
    if (request.sense) request.senseLength = SENSE_BUFFER_SIZE;
}

bool ScsiCommand::operator()(SCSIDevice& device) {
    resetOutcome();

    uint8_t sense[SENSE_BUFFER_SIZE] = {};
    SCSIDevice::SCSIRequest request;  // every field starts at zero
    request.timeout = m_dwTimeout;
    request.sense = sense;
    request.senseLength = SENSE_BUFFER_SIZE;
    request.noCache = m_bNoCache;
    request.passThrough = m_bPassThrough;
    request.selectiveCache = m_bSelectiveCache;

    const bool sent = sendCommand(device, request);

    const bool writeUnderrun = request.transferType == DATA_TO_DEVICE && request.lowLevelStatus == BUFFER_UNDERRUN;
    // A short or long transfer is accepted only when the command itself was content with it.
    return judgeOutcome(request, writeUnderrun, sent, sense, SENSE_BUFFER_SIZE,
                        ShortTransferRule::CommandResultAndScsiStatus);
}
