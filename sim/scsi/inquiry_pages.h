// INQUIRY answers of the simulated devices: standard data and the vital product data pages
// 00h (supported pages), 80h (unit serial number) and 83h (device identification).
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/base/object_handles.h"
#include "sim/state/sim_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

constexpr uint8_t kPeripheralDisk = 0x00;
constexpr uint8_t kPeripheralTape = 0x01;
constexpr uint8_t kPeripheralCdRom = 0x05;
constexpr uint8_t kPeripheralArrayController = 0x0C;
constexpr uint8_t kPeripheralEnclosureServices = 0x0D;

// What a device tells about itself through INQUIRY.
struct DeviceIdentity {
    uint8_t peripheralType = kPeripheralDisk;
    std::string vendor, product, revision, serial;
    std::vector<std::vector<uint8_t>> identifiers;  // whole designation descriptors of page 83h
};

// The identity of a controller, logical drive, physical drive or tape drive; nullopt for other objects.
std::optional<DeviceIdentity> identityOf(Database& db, const ObjectRef& target);

// The 16-byte NAA name of a controller (index 0xFFFF) or of its logical drive: the company
// identifier, the last ten characters of the controller's serial number and the index.
std::vector<uint8_t> extendedName(const std::string& serial, uint16_t index);

// The 8-byte NAA name of a drive, tape drive or enclosure processor, made from what identifies
// it (its serial number): its identify record and its device identification page both carry it.
std::vector<uint8_t> worldWideName(const std::string& identity);

// Designation descriptors: an NAA name, and a vendor identification (vendor padded to 8, then text).
std::vector<uint8_t> naaDesignator(const std::vector<uint8_t>& name);
std::vector<uint8_t> vendorIdentification(const std::string& vendor, const std::string& text);

// Answers a 6-byte INQUIRY CDB for the device.
ControlOutcome answerInquiry(const DeviceIdentity& identity, const uint8_t* cdb, uint8_t cdbLength,
                             std::vector<uint8_t>& reply);

}  // namespace Sim
