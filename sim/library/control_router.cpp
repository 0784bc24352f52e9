/*
 * Carries out control and set requests made on an object handle. controlObject checks the record's
 * size and passes BMIC, SCSI and pass-through requests on; setObjectInfo handles rescans, device
 * removal and event registration. A device request resolves its handle, looks for a matching
 * injected fault, gets its answer from the fault or a responder, is logged, and only then has
 * data, sense and statuses copied into the caller's record. Each entry point works inside one
 * write transaction and commits it whatever the status, so a fault use spent on a failed request
 * stays spent.
 */
#include "sim/library/control_router.h"

#include "sim/bmic/bmic_responder.h"
#include "sim/library/event_callbacks.h"
#include "sim/library/fault_table.h"
#include "sim/state/host_volumes.h"
#include "sim/scsi/lun_address.h"
#include "sim/library/object_directory.h"
#include "sim/base/object_handles.h"
#include "sim/scsi/scsi_responder.h"
#include "sim/library/sim_status.h"
#include "sim/state/state_rows.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace Sim {

namespace {

// Takes the call by value so that callers can move it in; their entry must be complete by then and
// not be used afterwards.
void logRequest(Database& db, RequestLogBatch& log, LoggedCall call, const ControlOutcome& outcome) {
    log.add(db.stateVersion().schema,
            {getpid(), std::move(call), outcome.status, outcome.scsiStatus, outcome.commandStatus});
}

std::string hex(const uint8_t* bytes, size_t length) {
    std::string text;
    // Two digits and the terminating zero that snprintf adds.
    char digits[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof(digits), "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// Copies the answer into the caller's buffers; returns the sense bytes written.
uint32_t deliver(const ControlOutcome& outcome, const std::vector<uint8_t>& reply, void* buffer, uint32_t length,
                 uint8_t* sense, uint32_t senseLength) {
    // The smaller size wins: an 80-byte reply into a 36-byte buffer copies 36 bytes, and a buffer
    // larger than the reply keeps its remaining bytes unchanged.
    if (buffer && length && !reply.empty()) std::memcpy(buffer, reply.data(), std::min<size_t>(length, reply.size()));
    // senseLength is the room the caller offers; the result is what was used, zero without a sense
    // buffer. Both request functions write it back into the field the room came from.
    uint32_t senseBytes = sense ? static_cast<uint32_t>(std::min<size_t>(senseLength, outcome.sense.size())) : 0;
    if (senseBytes) std::memcpy(sense, outcome.sense.data(), senseBytes);
    return senseBytes;
}

std::vector<uint8_t> dataOutOf(uint32_t direction, const void* buffer, uint32_t length) {
    // Both write directions count. For a read the result is empty, so the old content of the
    // caller's buffer is not taken for data.
    const bool toDevice = direction == InfoMgr::kDirectionToDevice || direction == InfoMgr::kDirectionExtendedWrite;
    if (!toDevice || !buffer) return {};
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    return std::vector<uint8_t>(bytes, bytes + length);
}

std::optional<ControllerRow> controllerFor(Database& db, const ObjectRef& ref) {
    auto row = controllerOf(db, ref);
    if (!row) return std::nullopt;
    return controllerRow(db, *row);
}

// The device a SCSI request reaches; a storage system's controller answers the same through
// every path.
std::optional<ObjectRef> scsiTarget(Database& db, const ObjectRef& ref) {
    const char* table = nullptr;
    switch (ref.kind) {
        case ObjectKind::Controller:
        case ObjectKind::RemoteController: {
            auto row = controllerOf(db, ref);
            if (!row) return std::nullopt;
            // A remote controller becomes a plain Controller reference here, so the code that
            // follows needs only one controller case.
            return ObjectRef{ObjectKind::Controller, *row};
        }
        case ObjectKind::HostBusAdapter:
            table = "hbas";
            break;
        case ObjectKind::LogicalDrive:
            table = "logical_drives";
            break;
        case ObjectKind::PhysicalDrive:
            table = "physical_drives";
            break;
        case ObjectKind::TapeDrive:
            table = "tape_drives";
            break;
        default:
            return std::nullopt;
    }
    // Table names cannot be bound as SQL parameters, so the name comes from the fixed set above
    // and only the id is bound. The query confirms that the row still exists; a handle to a
    // deleted object ends as std::nullopt.
    Statement q(db, std::string("SELECT 1 FROM ") + table + " WHERE id = ?");
    q.bind(1, ref.row);
    if (!q.step()) return std::nullopt;
    return ref;
}

// What a SCSI request names, for fault matching: the controller it reaches, and the device or
// logical drive by its number when the request goes to one.
struct ScsiTargetAddress {
    std::string controllerSerial;
    std::optional<int64_t> drive;
    int64_t unit = 0;
};

ScsiTargetAddress scsiTargetAddress(Database& db, const ObjectRef& target) {
    const char* table = nullptr;
    switch (target.kind) {
        case ObjectKind::Controller: {
            Statement q(db, "SELECT serial FROM controllers WHERE id = ?");
            q.bind(1, target.row);
            return q.step() ? ScsiTargetAddress{q.text(0), std::nullopt, 0} : ScsiTargetAddress{};
        }
        case ObjectKind::LogicalDrive:
            table = "logical_drives";
            break;
        case ObjectKind::PhysicalDrive:
            table = "physical_drives";
            break;
        case ObjectKind::TapeDrive:
            table = "tape_drives";
            break;
        // A host bus adapter ends here with an empty address: no serial, no drive, unit 0.
        default:
            return {};
    }
    Statement q(db, std::string("SELECT c.serial, t.number FROM ") + table +
                        " t JOIN controllers c ON c.id = t.controller_id WHERE t.id = ?");
    q.bind(1, target.row);
    if (!q.step()) return {};
    ScsiTargetAddress address{q.text(0), std::nullopt, 0};
    // The number column goes to different places: volume 3 becomes unit 3 with no drive, physical
    // drive 3 becomes drive 3 with unit 0.
    if (target.kind == ObjectKind::LogicalDrive) {
        address.unit = q.integer(1);
    } else {
        address.drive = q.integer(1);
    }
    return address;
}

// The one opcode for which bmicRequest tells addressedDevice that a remote controller takes the
// detail word byte-reversed.
constexpr uint8_t kIdentifyPhysicalDrive = 0x15;

IMSTATUS bmicRequest(Database& db, RequestLogBatch& log, IMHANDLE handle, uint32_t direction,
                     _INFOMGR_BMIC_REQUEST& r) {
    auto controller = controllerFor(db, decodeHandle(handle));
    if (!controller) return kStatusUnknownHandle;
    LoggedCall entry{"bmic",    handle, InfoMgr::kControlBmic, direction, r.bOpcode, r.dwDetail, r.wUnit,
                     r.dwExtra, "",     r.dwBufferLength,      {}};
    std::vector<uint8_t> reply;
    BmicCommand command{r.bOpcode, r.dwDetail, r.wUnit,
                        direction, r.dwExtra,  dataOutOf(direction, r.pBuffer, r.dwBufferLength)};
    entry.sent = command.dataOut;
    FaultProbe probe{"bmic",  r.bOpcode,  controller->serial,
                     r.wUnit, r.dwDetail, addressedDevice(*controller, command, r.bOpcode == kIdentifyPhysicalDrive),
                     0};
    auto fault = consumeFault(db, probe);
    // A fault that carries an outcome replaces the responder entirely, so the command is not
    // executed. With other faults it is executed as usual and its reply is then handed to shape.
    ControlOutcome outcome =
        fault && fault->reply == FaultReply::Outcome ? fault->outcome : answerBmic(db, *controller, command, reply);
    if (fault) fault->shape(reply);
    // Logged before the status is tested, so failed requests appear as well. A handle that
    // resolves to no controller has returned earlier and leaves no entry.
    logRequest(db, log, std::move(entry), outcome);
    if (outcome.status != InfoMgr::kStatusSuccess) return outcome.status;
    r.dwSenseLength = deliver(outcome, reply, r.pBuffer, r.dwBufferLength, r.pSenseBuffer, r.dwSenseLength);
    // A device error with a successful library status still returns kStatusSuccess; callers have
    // to read the SCSI status, command status and sense from the record.
    r.bScsiStatus = outcome.scsiStatus;
    r.wCommandStatus = outcome.commandStatus;
    return InfoMgr::kStatusSuccess;
}

IMSTATUS scsiRequest(Database& db, RequestLogBatch& log, IMHANDLE handle, uint32_t code, uint32_t direction,
                     _INFOMGR_SCSI_REQUEST& r, const uint8_t* busAddress = nullptr) {
    auto target = scsiTarget(db, decodeHandle(handle));
    if (!target) return kStatusUnknownHandle;
    // Both tests protect the read of pCdb[0] below, which serves as the opcode for the log and the
    // fault lookup.
    if (!r.pCdb || r.bCdbLength == 0) return kStatusNullArgument;
    LoggedCall entry{code == InfoMgr::kControlScsi ? "scsi" : "passthru",
                     handle,
                     code,
                     direction,
                     r.pCdb[0],
                     0,
                     0,
                     0,
                     hex(r.pCdb, r.bCdbLength),
                     r.dwBufferLength,
                     {}};
    std::vector<uint8_t> reply;
    // The service action is the low five bits of CDB byte 1: 0x81 & 0x1F gives 1. A one-byte CDB
    // has no such byte and counts as 0.
    const int64_t serviceAction = r.bCdbLength > 1 ? (r.pCdb[1] & 0x1F) : 0;
    ScsiTargetAddress named = scsiTargetAddress(db, *target);
    // A pass-through names its device by the address the LUN report gives it.
    if (busAddress) {
        LunAddress address{};
        std::copy(busAddress, busAddress + address.size(), address.begin());
        // Replaces the drive found from the handle, which is empty for a controller.
        named.drive = deviceNumberAt(address);
    }
    FaultProbe probe{"scsi", r.pCdb[0], named.controllerSerial, named.unit, 0, named.drive, serviceAction};
    auto fault = consumeFault(db, probe);
    ScsiCall call{code, direction, r.pCdb, r.bCdbLength, dataOutOf(direction, r.pBuffer, r.dwBufferLength), {}};
    entry.sent = call.dataOut;
    // busAddress must hold at least as many bytes as the call's field, since the length is taken
    // from there.
    if (busAddress) std::copy(busAddress, busAddress + call.busAddress.size(), call.busAddress.begin());
    ControlOutcome outcome =
        fault && fault->reply == FaultReply::Outcome ? fault->outcome : answerScsi(db, *target, call, reply);
    if (fault) fault->shape(reply);
    logRequest(db, log, std::move(entry), outcome);
    if (outcome.status != InfoMgr::kStatusSuccess) return outcome.status;
    const bool dataIn = direction == InfoMgr::kDirectionFromDevice || direction == InfoMgr::kDirectionExtendedRead;
    // Only a read direction gets the reply bytes; for the others an empty reply is passed, which
    // leaves the data buffer alone while sense data is still delivered.
    r.dwSenseLength = deliver(outcome, dataIn ? reply : std::vector<uint8_t>(), r.pBuffer, r.dwBufferLength,
                              r.pSenseBuffer, r.dwSenseLength);
    r.bScsiStatus = outcome.scsiStatus;
    r.wCommandStatus = outcome.commandStatus;
    return InfoMgr::kStatusSuccess;
}

// The host finds again what its controllers now present: deleted volumes
// disappear from the enumeration, dropped devices come back.
IMSTATUS rescanBus(Database& db, const ObjectRef& ref) {
    auto target = scsiTarget(db, ref);
    if (!target) return kStatusUnknownHandle;
    // Drives pass the check above but match neither test, so a rescan on them succeeds without
    // doing anything.
    if (target->kind == ObjectKind::Controller) rescanHostVolumes(db, target->row);
    if (target->kind == ObjectKind::HostBusAdapter) rescanHostVolumesBehind(db, target->row);
    return InfoMgr::kStatusSuccess;
}

// The host gives up its device for a volume: one 16-bit value.
IMSTATUS dropVolumeDevice(Database& db, const ObjectRef& target, const void* buffer, uint32_t size) {
    // Only the presence and size of the value are checked; its content is not read, and the handle
    // alone names the volume.
    if (!buffer || size != sizeof(uint16_t)) return kStatusBadRecordSize;
    // The order of the tests matters: dropHostDevice gets the row id only once it is known to
    // belong to a logical drive.
    if (target.kind != ObjectKind::LogicalDrive || !dropHostDevice(db, target.row)) return kStatusUnknownHandle;
    return InfoMgr::kStatusSuccess;
}

// An event registration or cancellation; the log keeps its class as the detail and its period
// in seconds as the unit.
IMSTATUS eventRegistration(uint32_t code, const void* buffer, uint32_t size, LoggedCall& entry) {
    if (!buffer || size != sizeof(_INFOMGR_EVENT_REGISTRATION)) return kStatusBadRecordSize;
    const auto& record = *static_cast<const _INFOMGR_EVENT_REGISTRATION*>(buffer);
    // Copied before the callback is registered or cancelled, so the log shows both values even
    // when that fails. Class 2 with 30 seconds is logged as detail 2, unit 30.
    entry.detail = record.dwEventClass;
    entry.unit = record.dwPeriodSeconds;
    return code == InfoMgr::kSetRegisterEvents ? registerEventCallback(record) : cancelEventCallback(record);
}

template <class Record>
Record* recordOf(void* record, const uint32_t* size) {
    // The size must match exactly; a larger record is refused like a smaller one. Null makes
    // controlObject answer kStatusBadRecordSize without touching the record.
    return record && size && *size == sizeof(Record) ? static_cast<Record*>(record) : nullptr;
}

}  // namespace

IMSTATUS controlObject(Database& db, RequestLogBatch& log, IMHANDLE handle, uint32_t code, uint32_t direction,
                       void* record, uint32_t* size) {
    if (!record || !size) return kStatusNullArgument;
    // A write transaction even for requests that only read, because taking a fault use changes the
    // database.
    Transaction transaction(db, Transaction::Kind::Write);
    // Stays the answer when no branch below matches; such a request is not logged.
    IMSTATUS status = kStatusUnknownCode;
    if (code == InfoMgr::kControlBmic) {
        auto* r = recordOf<_INFOMGR_BMIC_REQUEST>(record, size);
        status = r ? bmicRequest(db, log, handle, direction, *r) : kStatusBadRecordSize;
    } else if (code == InfoMgr::kControlScsi) {
        auto* r = recordOf<_INFOMGR_SCSI_REQUEST>(record, size);
        status = r ? scsiRequest(db, log, handle, code, direction, *r) : kStatusBadRecordSize;
    } else if (code == InfoMgr::kControlPassThrough) {
        auto* r = recordOf<_INFOMGR_PASSTHRU_REQUEST>(record, size);
        // A pass-through wraps an ordinary SCSI request and adds the bus address, so both share
        // scsiRequest; the code keeps them apart in the log.
        status = r ? scsiRequest(db, log, handle, code, direction, r->request, r->bBusAddress) : kStatusBadRecordSize;
    }
    transaction.commit();
    return status;
}

IMSTATUS setObjectInfo(Database& db, RequestLogBatch& log, IMHANDLE handle, uint32_t code, void* buffer,
                       uint32_t* size) {
    // buffer may be null here because a rescan does not use it; the other known codes test it
    // themselves.
    if (!size) return kStatusNullArgument;
    Transaction transaction(db, Transaction::Kind::Write);
    ControlOutcome outcome;
    // A set request has no opcode, hence -1. eventRegistration may still change the detail and
    // unit, so the entry is logged only after the switch.
    LoggedCall entry{"set", handle, code, 0, -1, 0, 0, 0, "", *size, {}};
    switch (code) {
        case InfoMgr::kSetRescanScsiBus:
            outcome.status = rescanBus(db, decodeHandle(handle));
            break;
        case InfoMgr::kSetRemoveLogicalDrive:
            outcome.status = dropVolumeDevice(db, decodeHandle(handle), buffer, *size);
            break;
        case InfoMgr::kSetRegisterEvents:
        case InfoMgr::kSetUnregisterEvents:
            outcome.status = eventRegistration(code, buffer, *size, entry);
            break;
        default:
            outcome.status = kStatusUnknownCode;
            break;
    }
    // Unknown codes and refused buffers reach this point and are logged too, unlike in
    // controlObject.
    logRequest(db, log, std::move(entry), outcome);
    transaction.commit();
    return outcome.status;
}

}  // namespace Sim
