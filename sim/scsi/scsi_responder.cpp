/*
 * Routes each SCSI request to the code that answers it. A pass-through request goes by its bus
 * address to an enclosure behind the controller, before its operation code is looked at; other
 * requests are routed by operation code and, where it matters, by the kind of target. Vendor
 * commands meet in controllerCommand, which needs a controller's row and for some of them a
 * storage system. An enclosure command can also arrive wrapped in a longer CDB, and both ways end
 * in answerEnclosureCommand.
 */
#include "sim/scsi/scsi_responder.h"

#include "sim/scsi/controller_scsi_pages.h"
#include "sim/scsi/enclosure_pages.h"
#include "sim/scsi/inquiry_pages.h"
#include "sim/scsi/mode_pages.h"
#include "sim/scsi/physical_drive_blocks.h"
#include "sim/scsi/scsi_support.h"
#include "sim/state/state_rows.h"
#include "sim/scsi/storage_system_scsi_pages.h"
#include "sim/scsi/storage_system_scsi_writes.h"
#include "sim/scsi/volume_block_reads.h"

namespace Sim {

namespace {

constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kControllerScan = 0x02;
constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kModeSelect6 = 0x15;
constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kReadBuffer = 0x3C;
constexpr uint8_t kModeSense10 = 0x5A;
constexpr uint8_t kAccessControlIn = 0x86;
constexpr uint8_t kAccessControlOut = 0x87;
constexpr uint8_t kReportPhysicalLuns = 0xC3;
constexpr uint8_t kEnclosurePassThrough = 0xC5;
constexpr uint8_t kSerialOutputMode = 0x05;
constexpr uint8_t kExtendedLunFormat = 0x02;
constexpr uint8_t kWrapperLength = 16;
// The inner CDB may use bytes 3 to 15 of the wrapper, 13 in all, so the longest length groupLength
// gives, 12, still fits.
constexpr uint8_t kWrappedCdbOffset = 3;

ControlOutcome noSuchDevice() {
    return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscLogicalUnitNotSupported);
}

// The length of a CDB as its operation code's group fixes it; 0 for groups the wrapper cannot carry.
uint8_t groupLength(uint8_t opcode) {
    // The group is the top three bits: 0x12 falls in group 0 with 6 bytes, 0x3C in group 1 and
    // 0x5A in group 2 with 10. 0x86 falls in group 4, whose CDBs would not fit, and gives 0.
    switch (opcode >> 5) {
        case 0:
            return 6;
        case 1:
        case 2:
            return 10;
        case 5:
            return 12;
        default:
            return 0;
    }
}

// A CDB for an enclosure processor, carried inside the pass-through CDB to a storage system.
ControlOutcome wrappedEnclosureCommand(Database& db, const ControllerRow& controller, const ScsiCall& call,
                                       std::vector<uint8_t>& reply) {
    if (call.cdbLength != kWrapperLength || call.cdb[2] != 0) return invalidFieldInCdb();
    // The copy keeps the caller's data and direction and changes only the CDB. Its pointer leads
    // into the outer CDB, which must outlive the call.
    ScsiCall inner = call;
    inner.cdb = call.cdb + kWrappedCdbOffset;
    inner.cdbLength = groupLength(inner.cdb[0]);
    if (inner.cdbLength == 0) return invalidFieldInCdb();
    // Byte 1 of the wrapper selects the enclosure.
    auto enclosure = enclosureAtPassThroughTarget(db, controller, call.cdb[1]);
    if (!enclosure) return noSuchDevice();
    return answerEnclosureCommand(db, *enclosure, inner, reply);
}

// Vendor commands that only a controller answers.
ControlOutcome controllerCommand(Database& db, const ObjectRef& target, const ScsiCall& call,
                                 std::vector<uint8_t>& reply) {
    // Stays empty for another kind of target and for a controller without a row; both are answered
    // as if the command did not exist.
    std::optional<ControllerRow> controller;
    if (target.kind == ObjectKind::Controller) controller = controllerRow(db, target.row);
    if (!controller) return invalidOpcode();
    const uint8_t* cdb = call.cdb;
    const bool storageSystem = controller->storageSystemId != 0;
    // Two refusals are kept apart: a command this controller does not have returns an invalid
    // operation code, while a break means a known command with a malformed CDB and ends in the
    // invalid field answer below.
    switch (cdb[0]) {
        case kControllerScan:
            if (call.cdbLength != 16) break;
            return {};
        case kReportPhysicalLuns:
            if (call.cdbLength != 12 || cdb[1] != kExtendedLunFormat) break;
            // The list is built while the arguments are evaluated, so reply is already filled when
            // limitedTo cuts it to the allocation length in bytes 6 to 9.
            return limitedTo(readBigEndian(&cdb[6], 4), physicalLunList(db, *controller, reply), reply);
        case kAccessControlIn:
            if (!storageSystem) return invalidOpcode();
            if (call.cdbLength != 16) break;
            return limitedTo(readBigEndian(&cdb[10], 4),
                             storageSystemAccessControlIn(db, controller->storageSystemId, cdb, reply), reply);
        case kAccessControlOut:
            if (!storageSystem) return invalidOpcode();
            if (call.cdbLength != 16) break;
            return storageSystemAccessControlOut(db, *controller, call);
        case kReadBuffer:
            if (call.cdbLength != 10 || cdb[1] != kSerialOutputMode) break;
            // The allocation length has only three bytes here, 6 to 8.
            return limitedTo(readBigEndian(&cdb[6], 3), serialOutputBuffer(db, *controller, reply), reply);
        case kEnclosurePassThrough:
            if (!storageSystem) return invalidOpcode();
            return wrappedEnclosureCommand(db, *controller, call, reply);
    }
    return invalidFieldInCdb();
}

// A request addressed by bus address to a device behind the controller.
ControlOutcome passThroughCommand(Database& db, const ObjectRef& target, const ScsiCall& call,
                                  std::vector<uint8_t>& reply) {
    // Only a controller has devices behind it, so any other target gives the same answer as an
    // address where nothing is found.
    std::optional<ControllerRow> controller;
    if (target.kind == ObjectKind::Controller) controller = controllerRow(db, target.row);
    if (!controller) return noSuchDevice();
    auto enclosure = enclosureAtBusAddress(db, *controller, call.busAddress);
    if (!enclosure) return noSuchDevice();
    return answerEnclosureCommand(db, *enclosure, call, reply);
}

}  // namespace

ControlOutcome answerScsi(Database& db, const ObjectRef& target, const ScsiCall& call, std::vector<uint8_t>& reply) {
    reply.clear();
    // Six bytes is the shortest CDB. Checking here lets the code below read the operation code and
    // also turns away a request that came without a CDB.
    if (call.cdbLength < 6) return invalidFieldInCdb();
    // Must come before the switch: otherwise an INQUIRY meant for an enclosure would be answered
    // with the identity of the controller.
    if (call.code == InfoMgr::kControlPassThrough) return passThroughCommand(db, target, call, reply);
    const uint8_t* cdb = call.cdb;
    switch (cdb[0]) {
        case kTestUnitReady:
            if (call.cdbLength != 6) return invalidFieldInCdb();
            // Success without data, whatever the target.
            return {};
        case kInquiry: {
            // Objects without an identity do not answer INQUIRY at all.
            auto identity = identityOf(db, target);
            if (!identity) return invalidOpcode();
            return answerInquiry(*identity, cdb, call.cdbLength, reply);
        }
        case kModeSense10:
            return answerModeSense10(db, target, call, reply);
        case kModeSelect6:
            return answerModeSelect6(db, target, call);
        case kRead10:
            if (target.kind == ObjectKind::PhysicalDrive) return answerPhysicalDriveRead10(db, target.row, call, reply);
            if (target.kind == ObjectKind::LogicalDrive) return answerLogicalDriveRead10(db, target.row, call, reply);
            return invalidOpcode();
        case kControllerScan:
        case kReportPhysicalLuns:
        case kAccessControlIn:
        case kAccessControlOut:
        case kReadBuffer:
        case kEnclosurePassThrough:
            return controllerCommand(db, target, call, reply);
        default:
            return invalidOpcode();
    }
}

}  // namespace Sim
