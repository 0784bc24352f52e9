/*
 * Builds two complete replies from database rows: the extended list of physical LUNs and the
 * serial output buffer. Each starts with a zeroed header, appends its body and fills in the length
 * fields last, when the size is known. Devices are looked up by the controller's configOwner, so
 * controllers with the same owner report the same devices. Neither function cuts its reply to an
 * allocation length.
 */
#include "sim/scsi/controller_scsi_pages.h"

#include "commands/structures/scsi_data_structures.h"
#include "sim/state/enclosure_rows.h"
#include "sim/scsi/lun_address.h"
#include "sim/scsi/scsi_support.h"

#include <cstring>
#include <string>

namespace Sim {

namespace {

constexpr size_t kLunHeaderLength = 8;
constexpr uint8_t kExtendedLunFormat = 0x02;
constexpr uint8_t kDeviceTypeDisk = 0x00;
constexpr uint8_t kDeviceTypeTape = 0x01;
constexpr uint8_t kDeviceTypeExpander = 0x05;
constexpr uint8_t kDeviceTypeEnclosureProcessor = 0x06;
constexpr size_t kSerialOutputHeaderLength = 1024;
constexpr uint32_t kSerialOutputVersion = 2;

// The entry struct is copied out byte for byte, so its memory layout is the wire layout. It starts
// zeroed, so fields not set here go out as zero.
void addLunEntry(std::vector<uint8_t>& reply, const LunAddress& lun, uint8_t deviceType) {
    _REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY entry = {};
    static_assert(sizeof entry.bLunAddress == sizeof(LunAddress), "a LUN address fills the entry's address");
    std::memcpy(entry.bLunAddress, lun.data(), sizeof entry.bLunAddress);
    entry.bDeviceType = deviceType;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&entry);
    reply.insert(reply.end(), bytes, bytes + sizeof entry);
}

}  // namespace

ControlOutcome physicalLunList(Database& db, const ControllerRow& controller, std::vector<uint8_t>& reply) {
    reply.assign(kLunHeaderLength, 0);
    reply[4] = kExtendedLunFormat;
    const int64_t owner = controller.configOwner;
    for (const DrivePlace& drive : drivePlaces(db, owner))
        addLunEntry(reply, lunAddress(drive.box, drive.bay, drive.number), kDeviceTypeDisk);
    for (const TapeDriveRow& tape : tapeDrives(db, owner))
        addLunEntry(reply, lunAddress(tape.box, tape.bay, tape.number), kDeviceTypeTape);
    // An enclosure adds up to two entries, both at bay 0. A negative number means it has no such
    // device, and no entry is written.
    for (const EnclosureRow& e : enclosures(db, owner)) {
        if (e.sepNumber >= 0) addLunEntry(reply, lunAddress(e.box, 0, e.sepNumber), kDeviceTypeEnclosureProcessor);
        if (e.expanderNumber >= 0) addLunEntry(reply, lunAddress(e.box, 0, e.expanderNumber), kDeviceTypeExpander);
    }
    // The list length leaves out the 8-byte header: five 24-byte entries give 120.
    putBigEndian(&reply[0], 4, reply.size() - kLunHeaderLength);
    return {};
}

ControlOutcome serialOutputBuffer(Database& db, const ControllerRow& controller, std::vector<uint8_t>& reply) {
    // The text is composed afresh on each call from the drives now configured; no log is stored.
    std::string log = "Firmware " + controller.firmware + " started\r\n";
    for (const DrivePlace& drive : drivePlaces(db, controller.configOwner))
        log +=
            "Drive " + drive.port + ":" + std::to_string(drive.box) + ":" + std::to_string(drive.bay) + " online\r\n";
    reply.assign(kSerialOutputHeaderLength, 0);
    reply.insert(reply.end(), log.begin(), log.end());
    putBigEndian(&reply[0], 4, kSerialOutputVersion);
    reply[4] = 0xA5;
    reply[5] = 0xA5;
    reply[6] = 0x5A;
    reply[7] = 0x5A;
    // This size includes the header, while the word at offset 16 counts the text alone: 100 bytes
    // of text give 1124 here and 100 there.
    putBigEndian(&reply[8], 4, reply.size());
    // The ring has not wrapped: the firmware writes next right after the text.
    putBigEndian(&reply[16], 4, log.size());
    return {};
}

}  // namespace Sim
