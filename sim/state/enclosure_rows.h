// Enclosures of a controller's configuration as the responders read them: boxes, where the
// controller reports them, and their enclosure processors (SEP) and expanders.
#pragma once

#include "sim/state/sim_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

constexpr uint8_t kControllerBusBoxIndex = 0xFF;

struct EnclosureLocation {
    uint8_t bus = 0, target = 0;
    std::string half;  // "top" or "bottom" of a duplex enclosure; empty otherwise
};

struct EnclosureRow {
    int64_t id = 0;
    int64_t controllerId = 0;
    int64_t box = 0;  // the box number drives report
    std::string kind, port, serial, product, revision, sepProduct;
    int64_t bays = 0;
    bool external = false;
    bool reported = true;  // false for a backplane on the controller's own bus
    uint8_t boxIndex = kControllerBusBoxIndex;
    int64_t sepNumber = -1, expanderNumber = -1;  // device numbers; -1 when there is none
    uint8_t alarmStatus = 0, temperatureStatus = 0, validAlarmBits = 0;
    uint16_t connectionFlags = 0;
    uint8_t pathPresent = 0, pathFailed = 0, activePath = 0;
    std::vector<std::string> pathPorts;
    std::vector<int64_t> pathBoxes;
    std::vector<EnclosureLocation> locations;
};

std::vector<EnclosureRow> enclosures(Database& db, int64_t owner);
std::optional<EnclosureRow> enclosureRow(Database& db, int64_t id);
// The box a controller reports at a location: its box index on a SAS controller, else its bus
// and target.
std::optional<EnclosureRow> enclosureAtLocation(Database& db, int64_t owner, bool sas, uint8_t bus, uint8_t target);
std::optional<EnclosureRow> enclosureOfBox(Database& db, int64_t owner, int64_t box);
// The enclosure whose processor or expander has the device number.
std::optional<EnclosureRow> enclosureOfSep(Database& db, int64_t owner, int64_t number);
std::optional<EnclosureRow> enclosureOfExpander(Database& db, int64_t owner, int64_t number);
int64_t reportedEnclosureCount(Database& db, int64_t owner);
int64_t expanderCount(Database& db, int64_t owner);

}  // namespace Sim
