/*
 * Builds two replies of a simulated controller from its database rows: the list of physical
 * devices behind it and a buffer of log text. Both start from a zeroed header, append what the
 * drives and enclosures contribute, and fill in the length field last, once the size is known.
 * Rows are looked up by the controller's configOwner value.
 */
#include "sim/controller_scsi_pages.h"

#include "sim/scsi_support.h"

#include <string>

namespace Sim {

namespace {

constexpr size_t kLunHeaderLength = 8;
constexpr size_t kLunEntryLength = 24;
constexpr uint8_t kExtendedLunFormat = 0x02;
constexpr uint8_t kDeviceTypeDisk = 0x00;
constexpr uint8_t kDeviceTypeEnclosureProcessor = 0x06;
constexpr size_t kSerialOutputHeaderLength = 1024;
constexpr uint32_t kSerialOutputVersion = 2;

// Bus address of a device in its box: box in byte 1, bay in byte 2; byte 3 stays 0.
void addLunEntry(std::vector<uint8_t>& reply, int64_t box, int64_t bay, uint8_t deviceType) {
    std::vector<uint8_t> entry(kLunEntryLength, 0);
    entry[1] = static_cast<uint8_t>(box);
    entry[2] = static_cast<uint8_t>(bay);
    entry[16] = deviceType;
    reply.insert(reply.end(), entry.begin(), entry.end());
}

}  // namespace

ControlOutcome physicalLunList(Database& db, const ControllerRow& controller, std::vector<uint8_t>& reply) {
    reply.assign(kLunHeaderLength, 0);
    reply[4] = kExtendedLunFormat;
    for (const PhysicalDriveRow& drive : physicalDrives(db, controller.configOwner))
        addLunEntry(reply, drive.box, drive.bay, kDeviceTypeDisk);
    Statement seps(db, "SELECT box FROM enclosures WHERE controller_id = ? AND sep != 0 ORDER BY box");
    seps.bind(1, controller.configOwner);
    while (seps.step()) addLunEntry(reply, seps.integer(0), 0, kDeviceTypeEnclosureProcessor);
    // The length counts the entries without the header: two drives and one enclosure give 3 * 24 =
    // 72 in a reply of 80 bytes.
    putBigEndian(&reply[0], 4, reply.size() - kLunHeaderLength);
    return {};
}

ControlOutcome serialOutputBuffer(Database& db, const ControllerRow& controller, std::vector<uint8_t>& reply) {
    std::string log = "Firmware " + controller.firmware + " started\r\n";
    for (const PhysicalDriveRow& drive : physicalDrives(db, controller.configOwner))
        log +=
            "Drive " + drive.port + ":" + std::to_string(drive.box) + ":" + std::to_string(drive.bay) + " online\r\n";
    reply.assign(kSerialOutputHeaderLength, 0);
    reply.insert(reply.end(), log.begin(), log.end());
    putBigEndian(&reply[0], 4, kSerialOutputVersion);
    reply[4] = 0xA5;
    reply[5] = 0xA5;
    reply[6] = 0x5A;
    reply[7] = 0x5A;
    // Unlike the LUN list, this length includes the header, so 50 bytes of text give 1074.
    putBigEndian(&reply[8], 4, reply.size());
    return {};
}

}  // namespace Sim
