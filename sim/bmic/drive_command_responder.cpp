/*
 * Answers commands aimed at one logical, physical or tape drive: pairing, profile, label, accepted
 * states, inquiry, monitoring, failing a drive and error logs. A handler looks the drive up under
 * the owner of the controller's configuration and refuses the command with invalidField() when
 * there is none. It then either fills a wire structure and copies its bytes into the reply, or
 * updates one column of the drive's row and leaves the reply alone. The handlers share no state
 * other than the database, so a change made by one command is seen by later ones through those
 * rows.
 */
#include "sim/bmic/bmic_replies.h"
#include "sim/scsi/mode_pages.h"
#include "sim/base/wire_text.h"

#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/enclosure_bus_inquiry_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace Sim {

namespace {

// Sent with an illegal-request sense key when the host's data is shorter than the structure it
// should hold.
constexpr uint8_t kAscInvalidFieldInParameterList = 0x26;
// Zero is a valid drive number and group number, so an empty entry needs a value of its own.
constexpr uint16_t kNoPartner = 0xFFFF;
constexpr uint16_t kMirrored = 2;
constexpr uint8_t kDiskDeviceType = 0x00;
constexpr uint8_t kTapeDeviceType = 0x01;
constexpr uint8_t kCdRomDeviceType = 0x05;
constexpr uint8_t kSerialNumberPage = 0x80;
constexpr uint32_t kSpecialInquiries = 3;
constexpr uint8_t kErrorLogEntrySize = 20;
constexpr size_t kVendorWidth = 8;
const char kBootRecoveryMark[] = "DR-";

// Replaces whatever the reply held with the raw bytes of the structure. S must therefore be a
// plain structure laid out as on the wire, and anything that follows it must be added after this
// call.
template <class S>
void assign(std::vector<uint8_t>& reply, const S& structure) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&structure);
    reply.assign(bytes, bytes + sizeof(S));
}

std::optional<LogicalDriveRow> addressedLogicalDrive(Database& db, const ControllerRow& c, const BmicCommand& command) {
    return logicalDriveByNumber(db, c.configOwner, command.unit);
}

// Yields nothing both when the command names no device and when no disk has that number, so
// callers need a single check.
std::optional<PhysicalDriveRow> addressedDrive(Database& db, const ControllerRow& c, const BmicCommand& command) {
    auto number = addressedDevice(c, command);
    if (!number) return std::nullopt;
    return physicalDriveByNumber(db, c.configOwner, *number);
}

// The model text carries vendor and product in one string, split after eight characters: "VENDOR
// DISK100" gives vendor "VENDOR  " and product "DISK100". A model of eight characters or fewer
// leaves the product empty. The same identity goes into the standard and the third response, while
// the serial number goes only into the page between them.
void fillInquiry(_PASS_THROUGH_SPECIAL_INQUIRY& inquiry, uint8_t deviceType, const std::string& model,
                 const std::string& revision, const std::string& serial) {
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
    // Capped at the field width, so the length does not claim more characters than the page can
    // hold.
    page.bPageLength = static_cast<uint8_t>(std::min(sizeof(page.sSerialNumber), serial.size()));
    copyText(page.sSerialNumber, sizeof(page.sSerialNumber), serial);
    auto& own = inquiry.tessalInquiryResponse;
    own.deviceInfo[0] = deviceType;
    copyText(own.sVendorID, sizeof(own.sVendorID), vendor);
    copyText(own.sProductID, sizeof(own.sProductID), product);
    copyText(own.sProductRevisionLevel, sizeof(own.sProductRevisionLevel), revision);
}

// Both log forms have a bEntrySize field, which is filled in even for a log without entries; the
// rest stays zero.
template <class Log>
void emptyErrorLog(std::vector<uint8_t>& reply) {
    Log log{};
    log.bEntrySize = kErrorLogEntrySize;
    assign(reply, log);
}

}  // namespace

// Mirrored volumes pair the first half of their data drives with the second half; volumes with
// parity groups give each drive its group number; other drives have no partner.
ControlOutcome mirrorDrivePairInfo(Database& db, const ControllerRow& c, const BmicCommand& command,
                                   std::vector<uint8_t>& reply) {
    auto ld = addressedLogicalDrive(db, c, command);
    if (!ld) return invalidField();
    // Indexed by physical drive number, not by position in the volume, so drives outside the
    // volume keep the no-partner mark.
    std::vector<uint16_t> partner(c.maxPhysical, kNoPartner);
    const std::vector<int64_t>& data = ld->dataDrives;
    // Parity groups are tested first, so a volume that has them reports group numbers whatever its
    // fault tolerance.
    if (ld->parityGroups > 0) {
        // Drives are dealt to groups in list order: eight drives in two groups give four per
        // group, so positions 0 to 3 get group 0 and positions 4 to 7 get group 1.
        const size_t perGroup = data.size() / ld->parityGroups;
        for (size_t i = 0; i < data.size(); ++i) partner[data[i]] = static_cast<uint16_t>(i / perGroup);
    } else if (ld->faultTolerance == kMirrored) {
        const size_t half = data.size() / 2;
        // With data drives 0, 1, 2 and 3 the half is 2, which pairs 0 with 2 and 1 with 3, entered
        // in both directions. In a list of odd length the last drive keeps the no-partner mark.
        for (size_t i = 0; i < half; ++i) {
            partner[data[i]] = static_cast<uint16_t>(data[i + half]);
            partner[data[i + half]] = static_cast<uint16_t>(data[i]);
        }
    }
    _MIRROR_DRIVE_PAIR_INFO info{};
    const size_t fixedEntries = sizeof(info.pwPairedDrive) / sizeof(info.pwPairedDrive[0]);
    // Filled before the copy because a controller may support fewer drives than the fixed array
    // has entries; the remainder would otherwise read as drive 0.
    std::fill(std::begin(info.pwPairedDrive), std::end(info.pwPairedDrive), kNoPartner);
    std::copy_n(partner.begin(), std::min(fixedEntries, partner.size()), info.pwPairedDrive);
    info.wMaximumPhysicalDrivesPerLogicalUnit = c.maxPhysical;
    info.dwFixedStructureLength = sizeof(info);
    std::vector<uint8_t> extended;
    // The extended array repeats the whole table from drive 0, including the entries already in
    // the fixed array, with the low byte first: 0x0102 goes out as 02 01.
    if (c.extendedPhysical()) {
        info.wOffsetToExtendedPairedDrive = sizeof(info);
        extended.resize(partner.size() * sizeof(uint16_t));
        for (size_t i = 0; i < partner.size(); ++i) {
            extended[2 * i] = static_cast<uint8_t>(partner[i]);
            extended[2 * i + 1] = static_cast<uint8_t>(partner[i] >> 8);
        }
    }
    info.dwTotalStructureLength = static_cast<uint32_t>(sizeof(info) + extended.size());
    assign(reply, info);
    // Must follow assign(), which replaces the reply; the offset given above points right behind
    // the fixed structure.
    reply.insert(reply.end(), extended.begin(), extended.end());
    return {};
}

// No host I/O reaches a simulated volume: every counter of every sample is zero.
ControlOutcome readVolumeProfile(Database& db, const ControllerRow& c, const BmicCommand& command,
                                 std::vector<uint8_t>& reply) {
    // The lookup serves only to refuse a volume that does not exist.
    if (!addressedLogicalDrive(db, c, command)) return invalidField();
    assign(reply, _VOLUME_PROFILE_DATA_TOTAL{});
    return {};
}

// The label is the text before the first zero byte of the label field.
ControlOutcome labelLogicalDrive(Database& db, const ControllerRow& c, const BmicCommand& command,
                                 std::vector<uint8_t>&) {
    auto ld = addressedLogicalDrive(db, c, command);
    if (!ld) return invalidField();
    if (command.dataOut.size() < sizeof(_LABEL_LOGICAL_DRIVE))
        return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidFieldInParameterList);
    _LABEL_LOGICAL_DRIVE request;
    std::memcpy(&request, command.dataOut.data(), sizeof(request));
    const auto* text = reinterpret_cast<const char*>(request.pbLogicalDriveLabel);
    // A label that fills the field has no zero byte, so the search stops at the field width. A
    // field that starts with zero gives an empty label.
    const std::string label(text, strnlen(text, sizeof(request.pbLogicalDriveLabel)));
    Statement(db, "UPDATE logical_drives SET label = ? WHERE id = ?").bind(1, label).bind(2, ld->id).run();
    return {};
}

// The host accepts a volume whose expansion failed as it stands.
ControlOutcome bypassVolumeState(Database& db, const ControllerRow& c, const BmicCommand& command,
                                 std::vector<uint8_t>&) {
    auto ld = addressedLogicalDrive(db, c, command);
    if (!ld) return invalidField();
    // The flag is cleared without looking at its value, so the command also succeeds on a volume
    // whose expansion did not fail.
    Statement(db, "UPDATE logical_drives SET expand_failure = 0 WHERE id = ?").bind(1, ld->id).run();
    return {};
}

// The host accepts the media that were exchanged under a volume.
ControlOutcome acceptMediaExchange(Database& db, const ControllerRow& c, const BmicCommand& command,
                                   std::vector<uint8_t>&) {
    auto ld = addressedLogicalDrive(db, c, command);
    if (!ld) return invalidField();
    Statement(db, "UPDATE logical_drives SET media_exchanged = 0 WHERE id = ?").bind(1, ld->id).run();
    return {};
}

// The controller inquires the disk or tape drive at the device number on the host's behalf. A
// tape in its boot-recovery mode answers as a CD-ROM; one that has the mode marks its vendor data.
ControlOutcome passThroughSpecialInquiry(Database& db, const ControllerRow& c, const BmicCommand& command,
                                         std::vector<uint8_t>& reply) {
    auto number = addressedDevice(c, command);
    if (!number) return invalidField();
    _PASS_THROUGH_SPECIAL_INQUIRY inquiry{};
    // Tapes are looked up before disks, so a number found among the tapes is answered as a tape.
    if (auto tape = tapeDriveByNumber(db, c.configOwner, *number)) {
        // The device type depends on whether the mode is switched on now, the mark below on
        // whether the tape has the mode at all. A tape with the mode switched off thus answers as
        // a tape but still carries the mark.
        const uint8_t type = tapeBootRecoveryOn(db, tape->id) ? kCdRomDeviceType : kTapeDeviceType;
        fillInquiry(inquiry, type, tape->model, "1.00", tape->serial);
        // Three characters are copied, without the closing zero of the string.
        if (tape->bootRecovery)
            std::memcpy(inquiry.standardInquiryResponse.bVendorSpecific2, kBootRecoveryMark,
                        sizeof(kBootRecoveryMark) - 1);
    } else if (auto disk = physicalDriveByNumber(db, c.configOwner, *number)) {
        fillInquiry(inquiry, kDiskDeviceType, disk->model, disk->firmware, disk->serial);
    } else {
        return invalidField();
    }
    assign(reply, inquiry);
    return {};
}

ControlOutcome senseMnpStatistics(Database& db, const ControllerRow& c, const BmicCommand& command,
                                  std::vector<uint8_t>& reply) {
    auto drive = addressedDrive(db, c, command);
    if (!drive) return invalidField();
    Statement q(db, "SELECT bytes FROM drive_records WHERE drive_id = ? AND kind = 'mnp'");
    q.bind(1, drive->id);
    // A drive without a stored record gives an empty vector, which the resize turns into a reply
    // of zeros. A record of another length is padded or cut to the size of the structure.
    reply = q.step() ? q.blob(0) : std::vector<uint8_t>();
    reply.resize(sizeof(_SENSE_MNP_STATISTICS), 0);
    return {};
}

// No statistic has a control word set.
ControlOutcome mnpParameterControl(Database& db, const ControllerRow& c, const BmicCommand& command,
                                   std::vector<uint8_t>& reply) {
    if (!addressedDrive(db, c, command)) return invalidField();
    assign(reply, _MNP_PARAMETER_CONTROL{});
    return {};
}

// The host orders a drive failed: the drive stops working, and every logical drive on it
// derives its state from that.
ControlOutcome failPhysicalDrive(Database& db, const ControllerRow& c, const BmicCommand& command,
                                 std::vector<uint8_t>&) {
    if (command.dataOut.size() < sizeof(_FAIL_PHYSICAL_DRIVE_OPERATION))
        return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidFieldInParameterList);
    // The number is copied out bytewise because the host's data carries no promise of alignment.
    // The size check above covers the whole structure, so the field lies within the data.
    uint16_t index = 0;
    std::memcpy(&index, command.dataOut.data() + offsetof(_FAIL_PHYSICAL_DRIVE_OPERATION, wPhysicalDrive),
                sizeof(index));
    // Device numbers start at the bias: with a bias of 8, index 11 means drive 3. A smaller index
    // would turn negative in the subtraction below and is refused first.
    if (index < c.deviceIndexBias()) return invalidField();
    auto drive = physicalDriveByNumber(db, c.configOwner, index - c.deviceIndexBias());
    if (!drive) return invalidField();
    // Only the drive's own row changes; no logical drive row is written here.
    Statement(db, "UPDATE physical_drives SET status = 'failed' WHERE id = ?").bind(1, drive->id).run();
    return {};
}

// A drive that never failed a request: an empty log in the controller's form.
ControlOutcome physicalDriveErrorLog(Database& db, const ControllerRow& c, const BmicCommand& command,
                                     std::vector<uint8_t>& reply) {
    if (!addressedDrive(db, c, command)) return invalidField();
    // The two bus types have different log structures, so the host must get the form that matches
    // the controller.
    if (c.sas) {
        emptyErrorLog<_SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG>(reply);
    } else {
        emptyErrorLog<_PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG>(reply);
    }
    return {};
}

}  // namespace Sim
