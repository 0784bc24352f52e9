/*
 * Runs one controller command from a clean outcome to a final verdict. The call operator fills a
 * request from the stored options, lets the derived class prepare, send and finish through its
 * virtual methods, and resends while the sense data shows a passing condition. Options must
 * therefore be set before the call. The pause between sends is one setting shared by all commands.
 */
#include "commands/bmiccommand.h"

#include "commands/sensedata.h"
#include "common/clog.h"
#include "common/synchronizationtime.h"

namespace {

const uint8_t kSenseNotReady = 0x02;
const uint8_t kSenseIllegalRequest = 0x05;
const uint8_t kSenseUnitAttention = 0x06;
const uint8_t kAscNotReady = 0x04;

BmicCommand::RetryPause g_retryPause = Common::Synchronization::Sleep;

// The three transient conditions after which the controller is asked again.
bool asksForRetry(const BMICDevice::BMICRequest& request) {
    // Sense data is decoded only after a check condition; any other status ends the loop.
    if (request.scsiStatus != SenseData::CHECK_CONDITION) return false;
    const SenseData::SenseCodes codes = SenseData::decodeSense(request.sense, BmicCommand::SENSE_BUFFER_SIZE);
    if (codes.senseKey == kSenseUnitAttention) return true;
    // Either key needs the matching additional code as well: key 0x05 with code 0x04 is retried,
    // key 0x05 with another code is not.
    return (codes.senseKey == kSenseNotReady || codes.senseKey == kSenseIllegalRequest) && codes.asc == kAscNotReady;
}

}  // namespace

BmicCommand::BmicCommand() : m_bNoCache(false), m_bPassThrough(false), m_bSelectiveCache(false), m_dwTimeout(0) {}

BmicCommand::~BmicCommand() {}

void BmicCommand::NoCache(const bool& noCache) { m_bNoCache = noCache; }
void BmicCommand::PassThrough(const bool& passThrough) { m_bPassThrough = passThrough; }
void BmicCommand::SelectiveCache(const bool& selectiveCache) { m_bSelectiveCache = selectiveCache; }
void BmicCommand::SetTimeout(const unsigned int& timeout) { m_dwTimeout = timeout; }

void BmicCommand::PreProcessCommand() {}
void BmicCommand::PostProcessCommand() {}

BmicCommand::RetryPause BmicCommand::setRetryPause(RetryPause pause) {
    RetryPause previous = g_retryPause;
    g_retryPause = pause;
    return previous;
}

void BmicCommand::offerWholeSenseBuffer(BMICDevice::BMICRequest& request) {
    if (request.sense) request.senseLength = SENSE_BUFFER_SIZE;
}

bool BmicCommand::operator()(BMICDevice& device) {
    resetOutcome();

    uint8_t sense[SENSE_BUFFER_SIZE] = {};
    BMICDevice::BMICRequest request;  // every field starts at zero
    request.timeout = m_dwTimeout;
    request.sense = sense;
    request.noCache = m_bNoCache;
    request.passThrough = m_bPassThrough;
    request.selectiveCache = m_bSelectiveCache;

    PreProcessCommand();

    bool sent = false;
    // At most 61 sends with a pause of 2000 ms after each retryable one, so about two minutes of
    // waiting; the last send's result is what gets judged.
    for (unsigned int attempt = 0; attempt < MAX_SENDS; ++attempt) {
        offerWholeSenseBuffer(request);
        sent = sendCommand(device, request);
        if (!asksForRetry(request)) break;
        Common::Logger().Log("BMIC COMMAND RETRY");
        g_retryPause(RETRY_PAUSE_MS);
    }

    // Runs once after the last send, whether or not it succeeded.
    PostProcessCommand();

    const bool writeUnderrun =
        request.transferType == BMICDevice::BMICRequest::WRITE && request.lowLevelStatus == BUFFER_UNDERRUN;
    return judgeOutcome(request, writeUnderrun, sent, sense, SENSE_BUFFER_SIZE, ShortTransferRule::CommandStatusAlone);
}
