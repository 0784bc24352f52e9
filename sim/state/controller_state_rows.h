// What a controller keeps beside its configuration: its cache module, its parameter record, its
// ports, and the storage system it belongs to.
#pragma once

#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

struct CacheModuleRow {
    bool present = false;
    uint32_t totalKiB = 0, nonBatteryKiB = 0;
    uint32_t readKiB = 0, writeKiB = 0;  // the memory given to reading and to writing
    uint8_t readPercent = 0, writePercent = 0, defaultReadPercent = 0, defaultWritePercent = 0;
    uint32_t flags = 0;
    uint16_t disableCode = 0;
    uint16_t batteries = 0, charged = 0, failed = 0;  // charged and failed: one bit per battery
    uint16_t parityReadErrors = 0, parityWriteErrors = 0;
    bool disabled = false;  // the accelerator switched off as a whole
};

std::optional<CacheModuleRow> cacheModule(Database& db, int64_t controller);

// Cache sizes travel in 16-bit fields of KiB shifted right by a common factor.
inline uint8_t cacheSizeShift(const CacheModuleRow& cache) {
    uint8_t shift = 0;
    while ((cache.totalKiB >> shift) > 0xFFFF) ++shift;
    return shift;
}

// What SET CACHE CONFIGURATION changes: the split of the memory and whether the accelerator is
// off as a whole.
void storeCacheSettings(Database& db, int64_t controller, const CacheModuleRow& cache);

// Records a controller keeps whole: its parameters (SENSE CONTROLLER PARAMETERS answers them),
// its surface-analysis settings (empty when it has none) and its drives' maintenance actions.
constexpr const char* kParameterRecord = "parameters";
constexpr const char* kSurfaceSettingsRecord = "surface_settings";
constexpr const char* kMaintenanceRecord = "maintenance";

std::vector<uint8_t> controllerRecord(Database& db, int64_t controller, const char* kind);
// Replaces one on the controller and on every controller that shares its configuration (the
// partner in a storage system keeps the same settings).
void storeControllerRecord(Database& db, const ControllerRow& controller, const char* kind,
                           const std::vector<uint8_t>& bytes);
// What SET SURFACE ANALYSIS DELAY and SET MNP DELAY change, on the pair alike.
void storeSurfaceDelay(Database& db, const ControllerRow& controller, uint16_t tenths);
void storeMnpDelay(Database& db, const ControllerRow& controller, uint16_t minutes);

struct ControllerPortRow {
    bool external = false;
    std::string name;
    std::vector<uint8_t> sasAddress;
};

std::vector<ControllerPortRow> controllerPorts(Database& db, int64_t controller);

struct StorageSystemRow {
    int64_t id = 0;
    std::string productId, chassisSerial, boxName, lockHolder, boxProduct;
    std::vector<uint8_t> nodeWwn;
    uint8_t redundancyMode = 0, redundancySupported = 0;
    bool explicitSubmode = false;
    int64_t controllerCount = 0;
};

std::optional<StorageSystemRow> storageSystemRow(Database& db, int64_t id);
void setLockHolder(Database& db, int64_t storageSystem, const std::string& holder);
void setBoxName(Database& db, int64_t storageSystem, const std::string& name);
// The other controller of a storage system's controller; nothing for a controller alone or one
// whose partner it switched off.
std::optional<ControllerRow> partnerController(Database& db, const ControllerRow& controller);

}  // namespace Sim
