// Rows of the simulated state as the responders read them.
#pragma once

#include "sim/sim_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

struct ControllerRow {
    int64_t id = 0;
    int64_t hbaId = 0;  // 0 for a local controller
    int64_t storageSystemId = 0;
    int64_t configOwner = 0;  // the controller whose drives and arrays this one sees
    int64_t slot = 255;
    uint32_t modelCode = 0;
    std::string firmware, serial, chassisSerial, cacheSerial, accessId, hardwareName, productId, role;
    bool sas = true;
    uint16_t maxLogical = 32;
    uint16_t maxPhysical = 128;
    uint8_t pciBus = 0xFF, pciDevice = 0xFF, pciFunction = 0xFF;

    bool remote() const { return hbaId != 0; }
    bool extended() const { return maxLogical > 32 || maxPhysical > 128; }
};

struct PhysicalDriveRow {
    int64_t id = 0;
    int64_t number = 0;  // position on its controller; the bit in every drive map
    std::string port;
    int64_t box = 0, bay = 0;
    uint64_t blocks = 0;
    std::string model, serial, firmware, interface;
    uint32_t rpm = 0;
    uint8_t linkRate = 0;
    std::string role;  // "data", "spare" or empty when unassigned
};

struct LogicalDriveRow {
    int64_t id = 0;
    int64_t arrayId = 0;
    int64_t number = 0;
    uint16_t faultTolerance = 0;
    uint8_t distribution = 0, parityGroups = 0;
    uint16_t consumedDrives = 0;
    uint32_t stripeBlocks = 0;
    uint64_t blocks = 0;
    uint64_t dataOffset = 0;
    std::string label, accessName;
    bool inUse = false;
    std::vector<int64_t> dataDrives;  // drive numbers
    std::vector<int64_t> spareDrives;
};

std::optional<ControllerRow> controllerRow(Database& db, int64_t id);
std::vector<PhysicalDriveRow> physicalDrives(Database& db, int64_t owner);
std::optional<PhysicalDriveRow> physicalDriveByNumber(Database& db, int64_t owner, int64_t number);
std::vector<LogicalDriveRow> logicalDrives(Database& db, int64_t owner);
std::optional<LogicalDriveRow> logicalDriveByNumber(Database& db, int64_t owner, int64_t number);

struct TapeDriveRow {
    int64_t id = 0;
    int64_t number = 0;  // shares the controller's device numbers with the physical drives
    std::string model, serial;
};

std::optional<TapeDriveRow> tapeDriveByNumber(Database& db, int64_t owner, int64_t number);
// The port names of the hosts known to a storage system, in the order they were recorded.
std::vector<std::vector<uint8_t>> initiatorPortNames(Database& db, int64_t storageSystem);

}  // namespace Sim
