/*
 * Answers INQUIRY in two separate steps. identityOf gathers a device's names from its database
 * rows into a DeviceIdentity, and answerInquiry formats such an identity as standard data or as
 * one of three vital product data pages. The second step never reads the database, so code with
 * devices of its own, such as the enclosure processors, can fill in an identity and use it
 * directly. Identifiers are kept as finished designators, header included, which lets the
 * identification page simply join them.
 */
#include "sim/scsi/inquiry_pages.h"

#include "sim/scsi/mode_pages.h"
#include "sim/scsi/scsi_support.h"
#include "sim/state/state_rows.h"
#include "sim/base/wire_text.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace Sim {

namespace {

constexpr uint8_t kInquiryEvpd = 0x01;
constexpr uint8_t kSupportedPages = 0x00;
constexpr uint8_t kUnitSerialNumber = 0x80;
constexpr uint8_t kDeviceIdentification = 0x83;
constexpr size_t kStandardInquiryLength = 36;
constexpr uint8_t kVersionSpc3 = 0x05;
constexpr uint8_t kResponseFormat = 0x02;
constexpr size_t kVendorWidth = 8;
constexpr size_t kProductWidth = 16;
constexpr size_t kRevisionWidth = 4;

// A locally administered company identifier: it names no registered maker.
constexpr uint32_t kCompanyId = 0x02AB5D;
constexpr uint8_t kCodeSetBinary = 1;
constexpr uint8_t kCodeSetAscii = 2;
constexpr uint8_t kTypeVendorSpecific = 0;
constexpr uint8_t kTypeVendorIdentification = 1;
constexpr uint8_t kTypeNaa = 3;
constexpr uint8_t kNaaRegistered = 5;
constexpr uint8_t kNaaRegisteredExtended = 6;
// Logical drives use their own number in the same field, so a drive's name differs from its
// controller's only while its number is not 0xFFFF.
constexpr uint16_t kControllerItself = 0xFFFF;
constexpr uint64_t kVendorPartMask = 0xFFFFFFFFFull;  // the 36 bits after the company identifier

// The length has a single byte, so an identifier must not exceed 255 bytes.
std::vector<uint8_t> descriptor(uint8_t codeSet, uint8_t type, const std::vector<uint8_t>& identifier) {
    std::vector<uint8_t> d{codeSet, type, 0, static_cast<uint8_t>(identifier.size())};
    d.insert(d.end(), identifier.begin(), identifier.end());
    return d;
}

// The format takes the first four bits, which shifts the 24-bit company identifier by half a byte.
// Format 5 gives 50 2A B5 D0. The low half of the fourth byte is left zero for the caller, and
// because that byte is assigned, not merged, this must run before anything is put there.
void putCompanyId(std::vector<uint8_t>& naa, uint8_t format) {
    naa[0] = static_cast<uint8_t>(format << 4 | ((kCompanyId >> 20) & 0x0F));
    naa[1] = static_cast<uint8_t>(kCompanyId >> 12);
    naa[2] = static_cast<uint8_t>(kCompanyId >> 4);
    naa[3] = static_cast<uint8_t>((kCompanyId & 0x0F) << 4);
}

std::vector<uint8_t> naaRegisteredExtended(const std::string& serial, uint16_t index) {
    return descriptor(kCodeSetBinary, kTypeNaa, extendedName(serial, index));
}

// A model reads as the vendor in its first eight characters and the product after them.
void splitModel(const std::string& model, DeviceIdentity& identity) {
    // A model of eight characters or fewer leaves the product empty; "ABCDEFGHIJ" splits into
    // "ABCDEFGH" and "IJ".
    identity.vendor = model.substr(0, std::min(model.size(), kVendorWidth));
    identity.product = model.size() > kVendorWidth ? model.substr(kVendorWidth) : std::string();
}

std::optional<DeviceIdentity> controllerIdentity(Database& db, int64_t row) {
    auto c = controllerRow(db, row);
    if (!c) return std::nullopt;
    DeviceIdentity id;
    id.peripheralType = kPeripheralArrayController;
    id.vendor = "QV";
    id.product = "ARRAY CONTROLLER";
    id.revision = c->firmware;
    id.serial = c->serial;
    id.identifiers = {naaRegisteredExtended(c->serial, kControllerItself), vendorIdentification("QV", c->serial)};
    return id;
}

// A fibre adapter names itself by its port name.
std::optional<DeviceIdentity> hostBusAdapterIdentity(Database& db, int64_t row) {
    Statement q(db, "SELECT port_wwn FROM hbas WHERE id = ?");
    q.bind(1, row);
    if (!q.step()) return std::nullopt;
    // The stored port name serves twice: its bytes become the NAA designator unchanged, and its
    // hex form is the serial number.
    const std::vector<uint8_t> port = q.blob(0);
    DeviceIdentity id;
    id.peripheralType = kPeripheralArrayController;
    id.vendor = "QV";
    id.product = "FIBRE ADAPTER";
    id.revision = "1.00";
    id.serial = hexOf(port);
    id.identifiers = {descriptor(kCodeSetBinary, kTypeNaa, port), vendorIdentification("QV", id.serial)};
    return id;
}

std::optional<DeviceIdentity> logicalDriveIdentity(Database& db, int64_t row) {
    Statement q(db, "SELECT controller_id, number FROM logical_drives WHERE id = ?");
    q.bind(1, row);
    if (!q.step()) return std::nullopt;
    // A logical drive has no firmware or serial of its own, so both derive from its controller;
    // without the controller's row there is no identity.
    auto c = controllerRow(db, q.integer(0));
    if (!c) return std::nullopt;
    const auto number = static_cast<uint16_t>(q.integer(1));
    DeviceIdentity id;
    id.vendor = "QV";
    id.product = "LOGICAL VOLUME";
    id.revision = c->firmware;
    std::vector<uint8_t> naa = naaRegisteredExtended(c->serial, number);
    // The first four bytes are the designator header, not part of the name, so they are dropped.
    // The serial number is thus the hex form of the same 16-byte name the identification page
    // reports.
    id.serial = hexOf(std::vector<uint8_t>(naa.begin() + 4, naa.end()));
    std::vector<uint8_t> volume(4, 0);
    putBigEndian(volume.data(), 4, number);
    id.identifiers = {naa, descriptor(kCodeSetBinary, kTypeVendorSpecific, volume)};
    return id;
}

std::optional<DeviceIdentity> physicalDriveIdentity(Database& db, int64_t row) {
    Statement q(db, "SELECT model, serial, firmware FROM physical_drives WHERE id = ?");
    q.bind(1, row);
    if (!q.step()) return std::nullopt;
    DeviceIdentity id;
    splitModel(q.text(0), id);
    id.serial = q.text(1);
    id.revision = q.text(2);
    // The world wide name depends on the serial alone, so two drives with equal serials would
    // share it even if their models differ.
    id.identifiers = {naaDesignator(worldWideName(id.serial)), vendorIdentification(id.vendor, id.product + id.serial)};
    return id;
}

std::optional<DeviceIdentity> tapeDriveIdentity(Database& db, int64_t row) {
    Statement q(db, "SELECT model, serial FROM tape_drives WHERE id = ?");
    q.bind(1, row);
    if (!q.step()) return std::nullopt;
    DeviceIdentity id;
    // In its boot-recovery mode a tape drive presents itself as a CD-ROM.
    id.peripheralType = tapeBootRecoveryOn(db, row) ? kPeripheralCdRom : kPeripheralTape;
    splitModel(q.text(0), id);
    id.serial = q.text(1);
    id.revision = "1.00";
    id.identifiers = {naaDesignator(worldWideName(id.serial)), vendorIdentification(id.vendor, id.product + id.serial)};
    return id;
}

void standardData(const DeviceIdentity& identity, std::vector<uint8_t>& reply) {
    reply.assign(kStandardInquiryLength, 0);
    reply[0] = identity.peripheralType;
    reply[2] = kVersionSpc3;
    reply[3] = kResponseFormat;
    // The additional length counts what follows this byte: 36 - 5 = 31.
    reply[4] = static_cast<uint8_t>(kStandardInquiryLength - 5);
    copyText(&reply[8], kVendorWidth, identity.vendor, ' ');
    copyText(&reply[16], kProductWidth, identity.product, ' ');
    copyText(&reply[32], kRevisionWidth, identity.revision, ' ');
}

void pageHeader(const DeviceIdentity& identity, uint8_t page, std::vector<uint8_t>& reply) {
    reply.assign(4, 0);
    reply[0] = identity.peripheralType;
    reply[1] = page;
}

// Must run after the page body has been appended. The length excludes the 4-byte header, so the
// supported-pages reply of 7 bytes states 3.
void finishPage(std::vector<uint8_t>& reply) { putBigEndian(&reply[2], 2, reply.size() - 4); }

}  // namespace

std::vector<uint8_t> extendedName(const std::string& serial, uint16_t index) {
    std::vector<uint8_t> naa(16, 0);
    putCompanyId(naa, kNaaRegisteredExtended);
    // Bytes 4 to 13 hold at most ten characters; a longer serial would run back over the company
    // identifier. The last ten are kept, so serials that differ only before them get the same
    // name.
    const std::string tail = serial.size() > 10 ? serial.substr(serial.size() - 10) : serial;
    // The text is right-aligned to end at byte 13: eight characters start at byte 6 and leave
    // bytes 4 and 5 zero.
    std::memcpy(&naa[14 - tail.size()], tail.data(), tail.size());
    putBigEndian(&naa[14], 2, index);
    return naa;
}

std::vector<uint8_t> worldWideName(const std::string& identity) {
    std::vector<uint8_t> naa(8, 0);
    putCompanyId(naa, kNaaRegistered);
    // The hash is cut to 36 bits: the top four share byte 3 with the company identifier and the
    // other 32 fill bytes 4 to 7. std::hash promises equal results for equal strings only within
    // one run of the program, so these names should not be stored and compared later.
    const uint64_t vendorPart = std::hash<std::string>{}(identity)&kVendorPartMask;
    naa[3] |= static_cast<uint8_t>(vendorPart >> 32);
    putBigEndian(&naa[4], 4, vendorPart & 0xFFFFFFFFu);
    return naa;
}

std::vector<uint8_t> naaDesignator(const std::vector<uint8_t>& name) {
    return descriptor(kCodeSetBinary, kTypeNaa, name);
}

std::vector<uint8_t> vendorIdentification(const std::string& vendor, const std::string& text) {
    // The vendor is padded with spaces or cut to eight characters, so the text always starts at
    // byte 8: "QV" is followed by six spaces.
    std::vector<uint8_t> identifier(kVendorWidth, ' ');
    std::memcpy(identifier.data(), vendor.data(), std::min(kVendorWidth, vendor.size()));
    identifier.insert(identifier.end(), text.begin(), text.end());
    return descriptor(kCodeSetAscii, kTypeVendorIdentification, identifier);
}

// A missing row and a kind without an identity both give nullopt, so the caller cannot tell them
// apart.
std::optional<DeviceIdentity> identityOf(Database& db, const ObjectRef& target) {
    switch (target.kind) {
        case ObjectKind::Controller:
            return controllerIdentity(db, target.row);
        case ObjectKind::HostBusAdapter:
            return hostBusAdapterIdentity(db, target.row);
        case ObjectKind::LogicalDrive:
            return logicalDriveIdentity(db, target.row);
        case ObjectKind::PhysicalDrive:
            return physicalDriveIdentity(db, target.row);
        case ObjectKind::TapeDrive:
            return tapeDriveIdentity(db, target.row);
        default:
            return std::nullopt;
    }
}

ControlOutcome answerInquiry(const DeviceIdentity& identity, const uint8_t* cdb, uint8_t cdbLength,
                             std::vector<uint8_t>& reply) {
    reply.clear();
    // Any bit in byte 1 other than EVPD is refused.
    if (cdbLength != 6 || (cdb[1] & ~kInquiryEvpd) != 0) return invalidFieldInCdb();
    const uint32_t allocation = readBigEndian(&cdb[3], 2);
    if (!(cdb[1] & kInquiryEvpd)) {
        // A page code has meaning only with EVPD set; otherwise it must be zero.
        if (cdb[2] != 0) return invalidFieldInCdb();
        standardData(identity, reply);
        return limitedTo(allocation, {}, reply);
    }
    // The header goes in first because each case appends its body behind it; an unknown page
    // clears it again so that the error carries no data.
    pageHeader(identity, cdb[2], reply);
    switch (cdb[2]) {
        case kSupportedPages:
            reply.insert(reply.end(), {kSupportedPages, kUnitSerialNumber, kDeviceIdentification});
            break;
        case kUnitSerialNumber:
            reply.insert(reply.end(), identity.serial.begin(), identity.serial.end());
            break;
        case kDeviceIdentification:
            for (const auto& d : identity.identifiers) reply.insert(reply.end(), d.begin(), d.end());
            break;
        default:
            reply.clear();
            return invalidFieldInCdb();
    }
    // The full page length is written before the reply is limited, so it describes the whole page
    // even when the allocation length is shorter.
    finishPage(reply);
    return limitedTo(allocation, {}, reply);
}

}  // namespace Sim
