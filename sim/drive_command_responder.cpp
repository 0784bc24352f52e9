/*
 * Answers a set of logical- and physical-drive opcodes from the simulator's database.
 * answerDriveCommand is the way in: it picks the opcode, refuses a wrong transfer direction, and
 * hands the command on to the logical-drive, physical-drive or login branch. The two drive
 * branches first resolve what the command addresses and answer an invalid-field check condition
 * when nothing is there; after that a structure or a plain byte list is written into reply.
 * Commands without data succeed with reply left as it was. An opcode outside the set yields
 * std::nullopt, so the caller can tell it from a refused one.
 */
#include "sim/drive_command_responder.h"

#include "commands/initiator_connection_structures.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/enclosure_bus_inquiry_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"
#include "sim/wire_text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Sim {

namespace {

constexpr uint8_t kSenseLogicalDriveConfiguration = 0x50;
constexpr uint8_t kBypassVolumeState = 0x52;
constexpr uint8_t kChangeLogicalDriveConfiguration = 0x54;
constexpr uint8_t kSenseOriginalLogicalDriveConfiguration = 0x55;
constexpr uint8_t kLabelLogicalDrive = 0x57;
constexpr uint8_t kMirrorDrivePairInfo = 0x5D;
constexpr uint8_t kJoinSplitLogicalDrive = 0x5E;
constexpr uint8_t kPassThroughSpecialInquiry = 0x92;
constexpr uint8_t kSenseMNPStatistics = 0xA0;
constexpr uint8_t kMNPParameterControl = 0xA4;
constexpr uint8_t kPhysicalDriveErrorLog = 0xA6;
constexpr uint8_t kReadVolumeProfileData = 0xAD;
constexpr uint8_t kGetLoggedInDevices = 0xD8;
constexpr uint8_t kAcceptMediaExchange = 0xE0;

constexpr uint8_t kAscInvalidFieldInParameterList = 0x26;
constexpr uint32_t kParallelDeviceOffset = 128;
// Fills the entries of the pair table that no drive of the volume claims.
constexpr uint16_t kNoPartner = 0xFFFF;
constexpr uint8_t kDiskDeviceType = 0x00;
constexpr uint8_t kTapeDeviceType = 0x01;
constexpr uint8_t kSerialNumberPage = 0x80;
// Matches the three responses fillInquiry writes: standardInquiryResponse,
// deviceInformationResponse and tessalInquiryResponse.
constexpr uint32_t kSpecialInquiries = 3;
constexpr uint8_t kErrorLogEntrySize = 20;
constexpr size_t kVendorWidth = 8;
constexpr uint32_t kLoggedInEntryLength = 16;
constexpr uint8_t kLoggedInHostsList = 0;
constexpr uint8_t kSecondLoggedInList = 1;

ControlOutcome invalidField() { return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidField); }
ControlOutcome invalidOpcode() { return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidOpcode); }

// Replaces reply with the structure's bytes exactly as they lie in memory, so S must be trivially
// copyable and its member layout is the wire format. Integers therefore go out in the host's byte
// order.
template <class S>
void assign(std::vector<uint8_t>& reply, const S& structure) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&structure);
    reply.assign(bytes, bytes + sizeof(S));
}

void putBigEndian(uint8_t* field, uint32_t value) {
    // The shifts run 24, 16, 8, 0, so 48 becomes 00 00 00 30 whatever the host's byte order.
    for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The device number a drive command carries: its low byte in the top byte of the detail word
// (only the identify command is byte-reversed on remote controllers), its high byte in the upper
// byte of the unit field. Parallel controllers number their devices from 128.
std::optional<int64_t> deviceNumberOf(const ControllerRow& c, const BmicCommand& command) {
    // Detail 0x05000000 with unit 0x0100 gives 0x05 | 0x0100 = 261. On a parallel controller that
    // is device 261 - 128 = 133.
    uint32_t index = ((command.detail >> 24) & 0xFFu) | (command.unit & 0xFF00u);
    if (!c.sas) {
        // Refusing small indexes first also keeps the unsigned subtraction from wrapping to a huge
        // number.
        if (index < kParallelDeviceOffset) return std::nullopt;
        index -= kParallelDeviceOffset;
    }
    return index;
}

std::optional<LogicalDriveRow> addressedLogicalDrive(Database& db, const ControllerRow& c, const BmicCommand& command) {
    // Here the entire unit word is the volume number, unlike in physical-drive commands, which
    // take only its upper byte. Numbers from maxLogical up are refused without a query.
    if (command.unit >= c.maxLogical) return std::nullopt;
    return logicalDriveByNumber(db, c.configOwner, command.unit);
}

// Mirrored volumes pair the first half of their data drives with the second half; volumes with
// parity groups give each drive its group number; other drives have no partner.
ControlOutcome mirrorDrivePairs(const ControllerRow& c, const LogicalDriveRow& ld, std::vector<uint8_t>& reply) {
    // Indexed by device number, not by position in the volume, so each number in dataDrives has to
    // lie below maxPhysical. Devices outside the volume keep kNoPartner.
    std::vector<uint16_t> partner(c.maxPhysical, kNoPartner);
    const std::vector<int64_t>& data = ld.dataDrives;
    constexpr uint16_t kMirrored = 2;
    // Parity groups are tested first: a volume that has them reports group numbers even if its
    // fault tolerance is kMirrored.
    if (ld.parityGroups > 0) {
        const size_t perGroup = data.size() / ld.parityGroups;
        // Six data drives in two groups make perGroup 3: positions 0 to 2 get group 0, positions 3
        // to 5 get group 1.
        for (size_t i = 0; i < data.size(); ++i) partner[data[i]] = static_cast<uint16_t>(i / perGroup);
    } else if (ld.faultTolerance == kMirrored) {
        const size_t half = data.size() / 2;
        // With data drives 4, 5, 6, 7 half is 2, so 4 pairs with 6 and 5 with 7, entered in both
        // directions.
        for (size_t i = 0; i < half; ++i) {
            partner[data[i]] = static_cast<uint16_t>(data[i + half]);
            partner[data[i + half]] = static_cast<uint16_t>(data[i]);
        }
    }
    _MIRROR_DRIVE_PAIR_INFO info{};
    const size_t fixedEntries = sizeof(info.pwPairedDrive) / sizeof(info.pwPairedDrive[0]);
    std::fill(std::begin(info.pwPairedDrive), std::end(info.pwPairedDrive), kNoPartner);
    // The fixed table takes as many entries as it has room for; when maxPhysical is smaller, the
    // rest keeps the kNoPartner set just above.
    std::copy_n(partner.begin(), std::min(fixedEntries, partner.size()), info.pwPairedDrive);
    info.wMaximumPhysicalDrivesPerLogicalUnit = c.maxPhysical;
    info.dwFixedStructureLength = sizeof(info);
    std::vector<uint8_t> extended;
    // Larger controllers also get the complete list, not only the overflow, directly behind the
    // structure and low byte first. For 256 devices that adds 512 bytes, and partner 0x0102 is
    // stored as 02 01.
    if (c.maxPhysical > 128) {
        info.wOffsetToExtendedPairedDrive = sizeof(info);
        extended.resize(partner.size() * sizeof(uint16_t));
        for (size_t i = 0; i < partner.size(); ++i) {
            extended[2 * i] = static_cast<uint8_t>(partner[i]);
            extended[2 * i + 1] = static_cast<uint8_t>(partner[i] >> 8);
        }
    }
    // Has to be set before the structure is copied into reply, as a later change to info would not
    // reach the copied bytes. The fixed length above leaves the appended list out; this one
    // includes it.
    info.dwTotalStructureLength = static_cast<uint32_t>(sizeof(info) + extended.size());
    assign(reply, info);
    reply.insert(reply.end(), extended.begin(), extended.end());
    return {};
}

// The label is the text before the first zero byte of the label field.
ControlOutcome labelLogicalDrive(Database& db, const ControllerRow& c, const LogicalDriveRow& ld,
                                 const std::vector<uint8_t>& dataOut) {
    // This check has to come before the memcpy, which reads a full structure. A longer write is
    // accepted and its surplus ignored.
    if (dataOut.size() < sizeof(_LABEL_LOGICAL_DRIVE))
        return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidFieldInParameterList);
    _LABEL_LOGICAL_DRIVE request;
    std::memcpy(&request, dataOut.data(), sizeof(request));
    const auto* text = reinterpret_cast<const char*>(request.pbLogicalDriveLabel);
    // strnlen stops at the end of the field, so a label that fills it needs no terminating zero. A
    // field that starts with a zero byte stores an empty label.
    const std::string label(text, strnlen(text, sizeof(request.pbLogicalDriveLabel)));
    Statement(db, "UPDATE logical_drives SET label = ? WHERE controller_id = ? AND number = ?")
        .bind(1, label)
        .bind(2, c.configOwner)
        .bind(3, ld.number)
        .run();
    return {};
}

// Shared end of the commands that name a volume. Because the volume is looked up first, even the
// commands that change nothing fail for a number that does not exist.
ControlOutcome answerLogicalDriveCommand(Database& db, const ControllerRow& c, const BmicCommand& command,
                                         std::vector<uint8_t>& reply) {
    auto ld = addressedLogicalDrive(db, c, command);
    if (!ld) return invalidField();
    switch (command.opcode) {
        case kMirrorDrivePairInfo:
            return mirrorDrivePairs(c, *ld, reply);
        case kReadVolumeProfileData:
            // No host I/O reaches a simulated volume: every counter of every sample is zero.
            assign(reply, _VOLUME_PROFILE_DATA_TOTAL{});
            return {};
        case kLabelLogicalDrive:
            return labelLogicalDrive(db, c, *ld, command.dataOut);
        default:
            // Simulated volumes are always healthy and hold no removable media: nothing to change.
            return {};
    }
}

ControlOutcome mnpStatistics(const PhysicalDriveRow& d, std::vector<uint8_t>& reply) {
    // Value-initialized, so everything besides the three texts is reported as zero.
    _SENSE_MNP_STATISTICS statistics{};
    copyText(statistics.bSerialNumber, sizeof(statistics.bSerialNumber), d.serial);
    copyText(statistics.bFirmwareRevision, sizeof(statistics.bFirmwareRevision), d.firmware);
    copyText(statistics.bProductRevision, sizeof(statistics.bProductRevision), d.model);
    assign(reply, statistics);
    return {};
}

// A drive that never failed a request: an empty log in the controller's form.
template <class Log>
ControlOutcome emptyErrorLog(std::vector<uint8_t>& reply) {
    Log log{};
    // The entry size is filled in even though no entry follows; the other fields of the log stay
    // zero.
    log.bEntrySize = kErrorLogEntrySize;
    assign(reply, log);
    return {};
}

void fillInquiry(_PASS_THROUGH_SPECIAL_INQUIRY& inquiry, uint8_t deviceType, const std::string& model,
                 const std::string& revision, const std::string& serial) {
    // The stored model holds vendor and product in one text, cut after eight characters:
    // "ABCDEFGHIJKL" gives vendor "ABCDEFGH" and product "IJKL". A model of eight characters or
    // fewer has no product; the size test also keeps substr from throwing when the text is shorter
    // than that.
    const std::string vendor = model.substr(0, std::min(kVendorWidth, model.size()));
    const std::string product = model.size() > kVendorWidth ? model.substr(kVendorWidth) : std::string();
    inquiry.dwNumberInquiryCommands = kSpecialInquiries;
    auto& standard = inquiry.standardInquiryResponse;
    standard.deviceInfo[0] = deviceType;
    copyText(standard.sVendorID, sizeof(standard.sVendorID), vendor);
    copyText(standard.sProductID, sizeof(standard.sProductID), product);
    copyText(standard.sProductRevisionLevel, sizeof(standard.sProductRevisionLevel), revision);
    auto& page = inquiry.deviceInformationResponse;
    page.bDeviceType = deviceType;
    page.bPageCode = kSerialNumberPage;
    // Limited to the field, so the page never claims more characters than it can hold: a serial
    // that fits gives its own length, a longer one gives the field's size.
    page.bPageLength = static_cast<uint8_t>(std::min(sizeof(page.sSerialNumber), serial.size()));
    copyText(page.sSerialNumber, sizeof(page.sSerialNumber), serial);
    auto& own = inquiry.tessalInquiryResponse;
    own.deviceInfo[0] = deviceType;
    copyText(own.sVendorID, sizeof(own.sVendorID), vendor);
    copyText(own.sProductID, sizeof(own.sProductID), product);
    copyText(own.sProductRevisionLevel, sizeof(own.sProductRevisionLevel), revision);
}

// The controller inquires the disk or tape drive at the device number on the host's behalf.
ControlOutcome specialInquiry(Database& db, const ControllerRow& c, int64_t number, std::vector<uint8_t>& reply) {
    _PASS_THROUGH_SPECIAL_INQUIRY inquiry{};
    // Tape drives are asked first, so a tape wins should a disk carry the same number.
    if (auto tape = tapeDriveByNumber(db, c.configOwner, number)) {
        fillInquiry(inquiry, kTapeDeviceType, tape->model, "", tape->serial);
    } else if (auto disk = physicalDriveByNumber(db, c.configOwner, number)) {
        fillInquiry(inquiry, kDiskDeviceType, disk->model, disk->firmware, disk->serial);
    } else {
        return invalidField();
    }
    assign(reply, inquiry);
    return {};
}

ControlOutcome answerPhysicalDriveCommand(Database& db, const ControllerRow& c, const BmicCommand& command,
                                          std::vector<uint8_t>& reply) {
    auto number = deviceNumberOf(c, command);
    if (!number) return invalidField();
    // Has to run before the disk lookup below, which would refuse a number held only by a tape
    // drive.
    if (command.opcode == kPassThroughSpecialInquiry) return specialInquiry(db, c, *number, reply);
    auto drive = physicalDriveByNumber(db, c.configOwner, *number);
    if (!drive) return invalidField();
    switch (command.opcode) {
        case kSenseMNPStatistics:
            return mnpStatistics(*drive, reply);
        case kMNPParameterControl:
            // No statistic has a control word set.
            assign(reply, _MNP_PARAMETER_CONTROL{});
            return {};
        // Only kPhysicalDriveErrorLog arrives here. The two bus types have log structures of their
        // own, chosen by the same flag that decides the device numbering.
        default:
            return c.sas ? emptyErrorLog<_SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG>(reply)
                         : emptyErrorLog<_PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG>(reply);
    }
}

// Hosts log in to the controllers of a storage system: every initiator the storage system knows
// is logged in, in the first list; the second list is empty. Each entry holds the port name,
// zero-padded; the counts are big-endian.
ControlOutcome loggedInDevices(Database& db, const ControllerRow& c, const BmicCommand& command,
                               std::vector<uint8_t>& reply) {
    // A controller without a storage system has no logins to report and treats the opcode as
    // unknown.
    if (c.storageSystemId == 0) return invalidOpcode();
    const uint8_t list = static_cast<uint8_t>(command.detail >> 24);
    if (list != kLoggedInHostsList && list != kSecondLoggedInList) return invalidField();
    std::vector<std::vector<uint8_t>> names;
    if (list == kLoggedInHostsList) names = initiatorPortNames(db, c.storageSystemId);
    const uint32_t count = static_cast<uint32_t>(names.size());
    // Eight header bytes, then the entries: three initiators give 8 + 3 * 16 = 56 bytes, with 3
    // and 48 in the header. An empty list is still a successful answer of eight zero bytes.
    reply.assign(8 + count * kLoggedInEntryLength, 0);
    putBigEndian(reply.data(), count);
    putBigEndian(reply.data() + 4, count * kLoggedInEntryLength);
    for (uint32_t i = 0; i < count; ++i) {
        const std::vector<uint8_t>& name = names[i];
        // Longer names are cut at 16 bytes so that they cannot run into the next entry; shorter
        // ones keep the zeros from assign.
        std::copy_n(name.begin(), std::min<size_t>(name.size(), kLoggedInEntryLength),
                    reply.begin() + 8 + i * kLoggedInEntryLength);
    }
    return {};
}

bool expects(const BmicCommand& command, uint32_t direction) { return command.direction == direction; }

}  // namespace

std::optional<ControlOutcome> answerDriveCommand(Database& db, const ControllerRow& controller,
                                                 const BmicCommand& command, std::vector<uint8_t>& reply) {
    switch (command.opcode) {
        case kSenseOriginalLogicalDriveConfiguration: {
            if (!expects(command, InfoMgr::kDirectionFromDevice)) return invalidOpcode();
            // No transformation is ever pending, so the original configuration is the current one.
            BmicCommand current = command;
            // Going back through answerBmic keeps one source for the configuration. The changed
            // opcode has no case in this switch, so the command cannot come round to this case
            // again.
            current.opcode = kSenseLogicalDriveConfiguration;
            return answerBmic(db, controller, current, reply);
        }
        case kMirrorDrivePairInfo:
        case kReadVolumeProfileData:
            if (!expects(command, InfoMgr::kDirectionFromDevice)) return invalidOpcode();
            return answerLogicalDriveCommand(db, controller, command, reply);
        case kLabelLogicalDrive:
            // The one write among these commands: dataOut carries the label.
            if (!expects(command, InfoMgr::kDirectionToDevice)) return invalidOpcode();
            return answerLogicalDriveCommand(db, controller, command, reply);
        case kBypassVolumeState:
        case kAcceptMediaExchange:
            // Neither command transfers data; both reach the default branch of
            // answerLogicalDriveCommand and succeed if the volume exists.
            if (!expects(command, InfoMgr::kDirectionNone)) return invalidOpcode();
            return answerLogicalDriveCommand(db, controller, command, reply);
        // Refused here whatever the direction, rather than left to the default, so the caller gets
        // a final answer instead of std::nullopt.
        case kChangeLogicalDriveConfiguration:
        case kJoinSplitLogicalDrive:
            // Transformations of a volume's layout are not simulated.
            return invalidOpcode();
        case kPassThroughSpecialInquiry:
        case kSenseMNPStatistics:
        case kMNPParameterControl:
        case kPhysicalDriveErrorLog:
            if (!expects(command, InfoMgr::kDirectionFromDevice)) return invalidOpcode();
            return answerPhysicalDriveCommand(db, controller, command, reply);
        case kGetLoggedInDevices:
            if (!expects(command, InfoMgr::kDirectionFromDevice)) return invalidOpcode();
            return loggedInDevices(db, controller, command, reply);
        default:
            return std::nullopt;
    }
}

}  // namespace Sim
