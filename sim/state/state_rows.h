// Rows of the simulated state as the responders read them.
#pragma once

#include "sim/base/fixed_forms.h"
#include "sim/state/sim_database.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

struct PciAddress {
    uint16_t domain = 0;
    uint8_t bus = 0xFF, device = 0xFF, function = 0xFF;
};

// Where a host device sits: the slot only (form 1) or the full location (form 0).
struct HostLocation {
    uint32_t form = 1;
    uint16_t slot = 255, cabinet = 0, cell = 0, ioCabinet = 0, ioBay = 0, ioChassis = 0;
};

struct ControllerRow {
    int64_t id = 0;
    int64_t storageSystemId = 0;  // 0 for a controller in the host
    int64_t configOwner = 0;      // the controller whose drives and arrays this one sees
    int64_t position = 0;         // its place among the controllers of its storage system
    HostLocation location;
    PciAddress pci;
    uint32_t modelCode = 0;
    std::string firmware, serial, chassisSerial, cacheSerial, productId, role;
    bool sas = true;
    uint16_t maxLogical = kFixedLogicalDrives;
    uint16_t maxPhysical = kFixedPhysicalDrives;
    // Identify-controller flags and limits as the topology gives them.
    uint8_t controllerFlags = 0, moreFlags = 0, pkw = 0, marketingRevision = 0, buses = 1;
    uint32_t yetMoreFlags = 0;
    uint16_t features = 0;  // bytes 118 (low) and 119 (high) of identify
    uint16_t build = 0, maxStripeRaid01 = 0, maxStripeRaid45 = 0, maxStripeRaid6 = 0;
    uint32_t maxSafeStripeMB = 0;
    std::vector<uint8_t> portWwn;  // the port name of a controller in a storage system
    uint16_t surfaceDelay = 0;     // tenths of a second
    uint16_t mnpDelay = 0;         // minutes
    uint32_t expansionMemory = 0;
    uint8_t redundancyFailure = 0, slotFlag = 0;
    std::vector<int64_t> lunOwnership, preferredOwnership;  // logical-drive numbers
    bool disabled = false;  // switched off by its partner: it answers nothing and is not found

    bool remote() const { return storageSystemId != 0; }
    // Beyond the fixed forms of the logical, the physical or either drives' structures.
    bool extendedLogical() const { return maxLogical > kFixedLogicalDrives; }
    bool extendedPhysical() const { return maxPhysical > kFixedPhysicalDrives; }
    bool extended() const { return extendedLogical() || extendedPhysical(); }
    uint32_t deviceIndexBias() const { return Sim::deviceIndexBias(sas); }
};

struct DrivePath {
    std::string port;
    uint8_t box = 0;
    bool failed = false;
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
    // "ok", "failed", "predictive" or "replaced": a new drive in a failed one's bay, which works
    // while its logical drives still count it failed until it has been rebuilt.
    std::string status;
    bool gbxUnsupported = false;
    uint16_t eraseWord = 0;  // 0: the controller keeps no erase state for the drive
    uint8_t ncq = 0;         // 0 not capable, 1 capable, 2 capable and enabled
    bool stamped = true;
    uint8_t activePath = 0;
    std::string role;       // "data", "spare" or empty when unassigned
    int64_t replaces = -1;  // an active spare: the number of the drive it stands in for
    std::vector<DrivePath> paths;

    bool works() const { return status != "failed"; }
    bool replaced() const { return status == "replaced"; }
};

// Where a drive sits and what its link is, for the records that list every drive of a controller.
struct DrivePlace {
    int64_t number = 0;
    std::string port;
    int64_t box = 0, bay = 0;
    std::string interface;
    uint8_t linkRate = 0;
    uint16_t eraseWord = 0;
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
    int unitStatus = -1;      // -1: follows from the drives
    int64_t blocksLeft = -1;  // -1: follows from the state
    bool mediaExchanged = false, expandFailure = false, pathFailure = false, cacheDisabled = false;
    bool bootDisabled = false;
    uint16_t eraseWord = 0;
    uint8_t surfaceStatus = 0, configVersion = 0;
    uint8_t sectors = 32;  // sectors per track of the geometry the host is given
    uint32_t surfacePassTime = 0, surfacePassCount = 0, surfaceReassigned = 0;
    std::vector<int64_t> originalDrives;  // the layout a transformation started from
    std::vector<uint8_t> originalRecord;  // the configuration a change replaced, while it is carried out
    // Drive numbers: the array's data drives, or the drive's own while a change moves the
    // array's logical drives one by one onto another set of drives.
    std::vector<int64_t> dataDrives;
    bool ownDrives = false;
    std::vector<int64_t> spareDrives;
    std::map<int64_t, int64_t> activeSpares;  // spare number -> number of the drive it replaces

    uint64_t blocksPerDrive() const;
    bool transforming() const { return !originalDrives.empty() || !originalRecord.empty(); }
};

std::optional<ControllerRow> controllerRow(Database& db, int64_t id);
std::vector<PhysicalDriveRow> physicalDrives(Database& db, int64_t owner);
std::optional<PhysicalDriveRow> physicalDriveByNumber(Database& db, int64_t owner, int64_t number);
// Every drive of a controller in number order, without its identity, state or paths.
std::vector<DrivePlace> drivePlaces(Database& db, int64_t owner);
std::vector<LogicalDriveRow> logicalDrives(Database& db, int64_t owner);
std::optional<LogicalDriveRow> logicalDriveByNumber(Database& db, int64_t owner, int64_t number);
int64_t logicalDriveCount(Database& db, int64_t owner);

struct TapeDriveRow {
    int64_t id = 0;
    int64_t number = 0;  // shares the controller's device numbers with the physical drives
    std::string model, serial, port;
    int64_t box = 0, bay = 0;
    bool bootRecovery = true;  // the drive has the boot-recovery mode
};

std::vector<TapeDriveRow> tapeDrives(Database& db, int64_t owner);
std::optional<TapeDriveRow> tapeDriveByNumber(Database& db, int64_t owner, int64_t number);

struct InitiatorRow {
    std::vector<uint8_t> wwpn;
    std::string connectionName, hostMode;
    bool loggedIn = true;
    std::string accessId;  // how a storage system that names its hosts by text names this one
};

std::vector<InitiatorRow> initiators(Database& db, int64_t storageSystem);

// Comma-separated numbers as the state keeps lists.
std::string joinNumbers(const std::vector<int64_t>& numbers);
std::vector<int64_t> splitNumbers(const std::string& text);

}  // namespace Sim
