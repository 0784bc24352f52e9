/*
 * Answers the SCSI commands of a simulated enclosure processor from state kept in the database. A
 * bus address or pass-through target is first resolved to an enclosure id; answerEnclosureCommand
 * then loads that enclosure's state, checks the opcode and CDB length, and hands over to one
 * handler. Handlers work on the loaded copy, so one that changes it must call saveEnclosureState
 * itself, as nothing is saved after the dispatch. Writing the chassis or switch page also makes
 * the next Test Unit Ready report that the device is not ready.
 */
#include "sim/scsi/enclosure_pages.h"

#include "sim/state/enclosure_rows.h"
#include "sim/state/enclosure_state.h"
#include "sim/scsi/lun_address.h"
#include "sim/scsi/inquiry_pages.h"
#include "sim/scsi/scsi_support.h"

#include <algorithm>

namespace Sim {

namespace {

constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kRead6 = 0x08;
constexpr uint8_t kWrite6 = 0x0A;
constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kReadConfigurationMode = 0x26;
constexpr uint8_t kWriteConfigurationMode = 0x27;
constexpr uint8_t kWriteBuffer = 0x3B;
constexpr uint8_t kReadBuffer = 0x3C;

constexpr uint8_t kReadModeSelector = 0x11;
constexpr uint8_t kWriteModeSelector = 0x10;
constexpr uint8_t kMostConfigurationMode = 7;
constexpr size_t kConfigurationModeLength = 4;
constexpr uint8_t kVendorWrite = 0xE0;
constexpr uint8_t kChassisPage = 0x93;
constexpr uint8_t kRevisionPage = 0x90;
constexpr uint8_t kRevisionTransferLength = 8;
constexpr uint8_t kRevisionSelector[3] = {0x90, 0x02, 0xAC};
constexpr size_t kRevisionStep = 4;
constexpr uint8_t kBufferModeMask = 0x1F;
constexpr uint8_t kVendorBufferMode = 0x01;
constexpr uint8_t kSwitchBuffer = 0x01;
constexpr uint8_t kDownloadAndSave = 0x05;
constexpr uint8_t kDownloadWithOffsetsAndSave = 0x07;
constexpr uint8_t kDownloadDeferred = 0x0E;
constexpr uint8_t kActivateDeferred = 0x0F;

// Without an enclosure row the identity still carries type, vendor and revision, but no product,
// serial or identifiers, so an inquiry can be answered either way.
DeviceIdentity identityOf(Database& db, int64_t enclosureId, const EnclosureState& state) {
    DeviceIdentity id;
    id.peripheralType = kPeripheralEnclosureServices;
    id.vendor = "QV";
    id.revision = state.firmware;
    if (auto e = enclosureRow(db, enclosureId)) {
        id.product = e->sepProduct;
        id.serial = e->serial;
        // The suffix gives the processor a different name from one derived from the bare serial
        // number.
        id.identifiers = {naaDesignator(worldWideName(e->serial + ":sep")), vendorIdentification(id.vendor, id.serial)};
    }
    return id;
}

// Each poll uses up one count, which is saved because the state is loaded anew for every command.
// With a count of 1, the first poll gets "becoming ready" and the second succeeds.
ControlOutcome testUnitReady(Database& db, EnclosureState& state) {
    if (state.unreadyPolls <= 0) return {};
    --state.unreadyPolls;
    saveEnclosureState(db, state);
    return ControlOutcome::checkCondition(kSenseNotReady, kAscBecomingReady, kAscqBecomingReady);
}

ControlOutcome readConfigurationMode(const uint8_t* cdb, const EnclosureState& state, std::vector<uint8_t>& reply) {
    if (cdb[6] != kReadModeSelector) return invalidFieldInCdb();
    // Stored mode first, then the mode in force; the two differ between a mode write and the
    // restart that applies it.
    reply = {state.storedMode, state.currentMode, 0, 0};
    return limitedTo(readBigEndian(&cdb[7], 2), {}, reply);
}

// The new mode is kept in NVRAM and comes into force at the next restart.
ControlOutcome writeConfigurationMode(Database& db, const uint8_t* cdb, EnclosureState& state) {
    // The mode travels in CDB byte 2, so no parameter data is fetched. Values 0 to 7 are accepted.
    if (cdb[6] != kWriteModeSelector || cdb[2] > kMostConfigurationMode) return invalidFieldInCdb();
    state.storedMode = cdb[2];
    saveEnclosureState(db, state);
    return {};
}

// CDB byte 3 picks the page and byte 4 gives the transfer length. The chassis page accepts any
// length, while the revision page must be asked for with exactly 8.
ControlOutcome readPage(const uint8_t* cdb, const EnclosureState& state, std::vector<uint8_t>& reply) {
    if (cdb[1] != 0 || cdb[2] != 0) return invalidFieldInCdb();
    if (cdb[3] == kChassisPage) {
        reply = state.chassisPage;
    } else if (cdb[3] == kRevisionPage && cdb[4] == kRevisionTransferLength) {
        reply.assign(kRevisionTransferLength, 0);
        std::copy(std::begin(kRevisionSelector), std::end(kRevisionSelector), reply.begin());
        // The reply is three selector bytes, four image bytes from the current offset and a final
        // zero. Nothing checks the offset here: the copy relies on writePage having stored only
        // offsets with four bytes left after them.
        std::copy_n(state.revisionImage.begin() + state.revisionOffset, kRevisionStep, reply.begin() + 3);
    } else {
        return invalidFieldInCdb();
    }
    return limitedTo(cdb[4], {}, reply);
}

ControlOutcome writePage(Database& db, const ScsiCall& call, EnclosureState& state) {
    const uint8_t* cdb = call.cdb;
    if (cdb[1] != kVendorWrite || cdb[2] != 0) return invalidFieldInCdb();
    std::vector<uint8_t> data;
    // Data is fetched before the page code is examined, so a short transfer is reported as such
    // even for an unknown page.
    if (!parameterList(call, cdb[4], data)) return parameterListTooShort();
    if (cdb[3] == kChassisPage && data.size() == kChassisPageLength) {
        // The new page must be in the state before adoptChassisPageSerial is called, since that
        // call is handed the state and not the page.
        state.chassisPage = data;
        state.unreadyPolls = 1;  // the enclosure restarts to take the new serial number
        adoptChassisPageSerial(db, state);
    } else if (cdb[3] == kRevisionPage && data.size() == kRevisionTransferLength) {
        // A revision write only selects which four image bytes the next revision read returns; the
        // image itself is not changed. The data must repeat the selector, and its fourth byte must
        // be a multiple of 4 no higher than the image length less 4.
        if (!std::equal(std::begin(kRevisionSelector), std::end(kRevisionSelector), data.begin()) ||
            data[3] % kRevisionStep != 0 || data[3] > kRevisionImageLength - kRevisionStep)
            return invalidFieldInParameters();
        state.revisionOffset = data[3];
    } else {
        return invalidFieldInCdb();
    }
    saveEnclosureState(db, state);
    return {};
}

// Only the 24-bit allocation length in bytes 6 to 8 is used; the page is returned from its start
// and the CDB's buffer offset is not looked at.
ControlOutcome readBuffer(const uint8_t* cdb, const EnclosureState& state, std::vector<uint8_t>& reply) {
    if ((cdb[1] & kBufferModeMask) != kVendorBufferMode || cdb[2] != kSwitchBuffer) return invalidFieldInCdb();
    reply = state.switchPage;
    return limitedTo(readBigEndian(&cdb[6], 3), {}, reply);
}

// Only the latest deferred download or activation counts. After 0x0E, 0x0E, 0x0F nothing is
// pending, so a second 0x0F is refused until another 0x0E arrives. Downloads in the other modes
// are left out of the query and do not affect the answer.
bool deferredDownloadPending(Database& db, int64_t enclosureId) {
    Statement q(
        db, "SELECT mode FROM firmware_downloads WHERE enclosure_id = ? AND mode IN (?, ?) ORDER BY seq DESC LIMIT 1");
    q.bind(1, enclosureId).bind(2, kDownloadDeferred).bind(3, kActivateDeferred);
    return q.step() && q.integer(0) == kDownloadDeferred;
}

// Firmware images are recorded as they arrive, chunk by chunk; the processor keeps running the
// firmware it has, so its reported revision stays as it was.
ControlOutcome writeBuffer(Database& db, const ScsiCall& call, EnclosureState& state) {
    const uint8_t* cdb = call.cdb;
    const uint8_t mode = cdb[1] & kBufferModeMask;
    const uint32_t length = readBigEndian(&cdb[6], 3);
    std::vector<uint8_t> data;
    // In this mode the data is the switch configuration page, not firmware: it replaces the stored
    // page and adds no row to firmware_downloads.
    if (mode == kVendorBufferMode) {
        if (cdb[2] != kSwitchBuffer || length != kSwitchPageLength) return invalidFieldInCdb();
        if (!parameterList(call, length, data)) return parameterListTooShort();
        state.switchPage = data;
        state.unreadyPolls = 1;  // the switch restarts with its new configuration
        saveEnclosureState(db, state);
        return {};
    }
    const bool download = mode == kDownloadAndSave || mode == kDownloadWithOffsetsAndSave || mode == kDownloadDeferred;
    // A download must bring data, whereas an activation may have length zero. Both must address
    // buffer 0.
    if ((!download && mode != kActivateDeferred) || cdb[2] != 0 || (download && length == 0))
        return invalidFieldInCdb();
    // This has to run before the insert below, because the activation's own row would become the
    // latest one and make the download look already used.
    if (mode == kActivateDeferred && !deferredDownloadPending(db, state.enclosureId))
        return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscCommandSequence);
    if (!parameterList(call, length, data)) return parameterListTooShort();
    // Activations are recorded too, which is how deferredDownloadPending learns that a download
    // has been used. The ifnull stores an empty blob if the data is bound as NULL.
    Statement(db,
              "INSERT INTO firmware_downloads(enclosure_id, mode, buffer_offset, data) VALUES(?,?,?,ifnull(?, x''))")
        .bind(1, state.enclosureId)
        .bind(2, mode)
        .bind(3, readBigEndian(&cdb[3], 3))
        .bindBlob(4, data)
        .run();
    return {};
}

// Only the commands' own CDB lengths are accepted.
bool lengthFits(uint8_t opcode, uint8_t length) { return length == (opcode < 0x20 ? 6 : 10); }

}  // namespace

// Bus 0 gives 0x1F and bus 14 gives 0xFF. Bus 15 wraps to a high nibble of zero, which
// enclosureAtPassThroughTarget does not accept.
uint8_t enclosurePassThroughTarget(uint8_t bus) {
    return static_cast<uint8_t>(((bus + 1) & 0x0F) << 4 | kEnclosureProcessorTarget);
}

std::optional<int64_t> enclosureAtBusAddress(Database& db, const ControllerRow& controller,
                                             const std::array<uint8_t, 8>& busAddress) {
    // The device number alone finds the enclosure; the address is then rebuilt from the
    // enclosure's box and compared, so a right number with a wrong box is not matched.
    auto number = deviceNumberAt(busAddress);
    if (!number) return std::nullopt;
    auto enclosure = enclosureOfSep(db, controller.configOwner, *number);
    // The whole address must be the one the LUN report gives the processor.
    if (!enclosure || lunAddress(enclosure->box, 0, *number) != busAddress) return std::nullopt;
    return enclosure->id;
}

std::optional<int64_t> enclosureAtPassThroughTarget(Database& db, const ControllerRow& controller, uint8_t target) {
    if ((target & 0x0F) != kEnclosureProcessorTarget || (target >> 4) == 0) return std::nullopt;
    for (const EnclosureRow& e : enclosures(db, controller.configOwner)) {
        if (e.sepNumber < 0) continue;
        // An enclosure answers at the target of each bus it is attached to. Comparing computed
        // targets keeps the encoding in one function.
        for (const EnclosureLocation& l : e.locations)
            if (enclosurePassThroughTarget(l.bus) == target) return e.id;
    }
    return std::nullopt;
}

ControlOutcome answerEnclosureCommand(Database& db, int64_t enclosureId, const ScsiCall& call,
                                      std::vector<uint8_t>& reply) {
    // Clearing first keeps bytes of an earlier reply from being returned with an error or with a
    // command that has no data.
    reply.clear();
    auto state = enclosureState(db, enclosureId);
    if (!state) return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscLogicalUnitNotSupported);
    const uint8_t* cdb = call.cdb;
    // This switch only tells an unknown opcode from a known one with the wrong CDB length. A new
    // command must be added here and in the switch below, whose default passes whatever is left to
    // writeBuffer.
    switch (cdb[0]) {
        case kTestUnitReady:
        case kRead6:
        case kWrite6:
        case kInquiry:
        case kReadConfigurationMode:
        case kWriteConfigurationMode:
        case kWriteBuffer:
        case kReadBuffer:
            if (!lengthFits(cdb[0], call.cdbLength)) return invalidFieldInCdb();
            break;
        default:
            return invalidOpcode();
    }
    switch (cdb[0]) {
        case kTestUnitReady:
            return testUnitReady(db, *state);
        case kInquiry:
            return answerInquiry(identityOf(db, enclosureId, *state), cdb, call.cdbLength, reply);
        case kReadConfigurationMode:
            return readConfigurationMode(cdb, *state, reply);
        case kWriteConfigurationMode:
            return writeConfigurationMode(db, cdb, *state);
        case kRead6:
            return readPage(cdb, *state, reply);
        case kWrite6:
            return writePage(db, call, *state);
        case kReadBuffer:
            return readBuffer(cdb, *state, reply);
        default:
            return writeBuffer(db, call, *state);
    }
}

}  // namespace Sim
