// What an enclosure processor keeps: its configuration mode (stored and in force), firmware
// revision, chassis serial number page, switch configuration page and revision image.
#pragma once

#include "sim/state/sim_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

constexpr size_t kChassisPageLength = 32;
// The chassis serial number the page holds, from its third byte.
constexpr size_t kChassisPageSerialLength = 24;
constexpr size_t kSwitchPageLength = 352;
constexpr size_t kRevisionImageLength = 256;

struct EnclosureSeed {
    std::string serial;
    uint8_t configurationMode = 0;
    std::string firmware = "2.10";
    uint8_t autoRevision = 2;
};

struct EnclosureState {
    int64_t enclosureId = 0;
    uint8_t storedMode = 0;  // what the next restart brings into force
    uint8_t currentMode = 0;
    std::string firmware;
    std::vector<uint8_t> chassisPage, switchPage, revisionImage;
    uint8_t revisionOffset = 0;  // the four revision-image bytes the next read returns
    int64_t unreadyPolls = 0;    // TEST UNIT READY answers still "becoming ready" after a restart
};

void seedEnclosureState(Database& db, int64_t enclosureId, const EnclosureSeed& seed);
std::optional<EnclosureState> enclosureState(Database& db, int64_t enclosureId);
void saveEnclosureState(Database& db, const EnclosureState& state);
// A written chassis page becomes the serial number the enclosure reports everywhere.
void adoptChassisPageSerial(Database& db, const EnclosureState& state);

}  // namespace Sim
