// The answers of a simulated controller, one function per BMIC opcode, grouped by what they
// report. Each has the shape of a BmicHandler (bmic_responder.h).
#pragma once

#include "sim/bmic/bmic_command.h"
#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <vector>

namespace Sim {

#define KDX_SIM_BMIC_REPLY(name) \
    ControlOutcome name(Database& db, const ControllerRow& c, const BmicCommand& command, std::vector<uint8_t>& reply)

// What the controller is: controller_identity_replies.cpp.
KDX_SIM_BMIC_REPLY(identifyController);         // 0x11
KDX_SIM_BMIC_REPLY(senseSubsystemInformation);  // 0x66
KDX_SIM_BMIC_REPLY(senseExpansionAbility);      // 0x59

// What it keeps in NVRAM for its board: local_nvram_reply.cpp.
KDX_SIM_BMIC_REPLY(readLocalNvram);  // 0x43

// What it is set to: controller_setting_replies.cpp.
KDX_SIM_BMIC_REPLY(senseControllerParameters);  // 0x64
KDX_SIM_BMIC_REPLY(senseSurfaceStatus);         // 0x70
KDX_SIM_BMIC_REPLY(senseMnpStatus);             // 0x72
KDX_SIM_BMIC_REPLY(senseCacheConfiguration);    // 0xC1
KDX_SIM_BMIC_REPLY(senseRedundantParameters);   // 0x82
KDX_SIM_BMIC_REPLY(senseMnpViolations);         // 0xA3

// Changing what it is set to: controller_setting_writes.cpp.
KDX_SIM_BMIC_REPLY(setControllerParameters);  // 0x63
KDX_SIM_BMIC_REPLY(setCacheConfiguration);    // 0xC0
KDX_SIM_BMIC_REPLY(flushDisableCache);        // 0xC2
KDX_SIM_BMIC_REPLY(setSurfaceStatus);         // 0x60
KDX_SIM_BMIC_REPLY(setMnpDelay);              // 0x62

// Its partner in a storage system: redundant_controller_writes.cpp.
KDX_SIM_BMIC_REPLY(setRedundantParameters);  // 0x81
KDX_SIM_BMIC_REPLY(disableOtherController);  // 0x89

// The maintenance actions of its drives: maintenance_replies.cpp.
KDX_SIM_BMIC_REPLY(senseMaintenance);  // 0x17
KDX_SIM_BMIC_REPLY(setMaintenance);    // 0x16

// Its buses and boxes: bus_parameter_replies.cpp.
KDX_SIM_BMIC_REPLY(senseBusParameters);          // 0x65
KDX_SIM_BMIC_REPLY(senseExternalBoxParameters);  // 0x67

// Its devices: physical_drive_identity.cpp.
KDX_SIM_BMIC_REPLY(identifyPhysicalDrive);  // 0x15

// Its logical drives: logical_drive_replies.cpp.
KDX_SIM_BMIC_REPLY(identifyLogicalDrive);                    // 0x10
KDX_SIM_BMIC_REPLY(senseLogicalDriveStatus);                 // 0x12
KDX_SIM_BMIC_REPLY(senseLogicalDriveConfiguration);          // 0x50
KDX_SIM_BMIC_REPLY(senseOriginalLogicalDriveConfiguration);  // 0x55

// Commands of one drive or logical drive beside identification: drive_command_responder.cpp.
KDX_SIM_BMIC_REPLY(mirrorDrivePairInfo);        // 0x5D
KDX_SIM_BMIC_REPLY(readVolumeProfile);          // 0xAD
KDX_SIM_BMIC_REPLY(labelLogicalDrive);          // 0x57
KDX_SIM_BMIC_REPLY(bypassVolumeState);          // 0x52
KDX_SIM_BMIC_REPLY(acceptMediaExchange);        // 0xE0
KDX_SIM_BMIC_REPLY(passThroughSpecialInquiry);  // 0x92
KDX_SIM_BMIC_REPLY(senseMnpStatistics);         // 0xA0
KDX_SIM_BMIC_REPLY(mnpParameterControl);        // 0xA4
KDX_SIM_BMIC_REPLY(physicalDriveErrorLog);      // 0xA6
KDX_SIM_BMIC_REPLY(failPhysicalDrive);          // 0xF1

// Erase states of drives and logical drives: erase_progress_reply.cpp.
KDX_SIM_BMIC_REPLY(senseDriveEraseProgress);  // 0xE5

// Renumbering the logical drives: logical_drive_reorder.cpp.
KDX_SIM_BMIC_REPLY(reorderLogicalDrives);  // 0x56

// What a storage system keeps for its hosts: storage_system_replies.cpp.
KDX_SIM_BMIC_REPLY(lockManagement);   // 0xD4
KDX_SIM_BMIC_REPLY(loggedInDevices);  // 0xD8

// The names it keeps for its hosts' connections: server_names.cpp.
KDX_SIM_BMIC_REPLY(readServerNames);   // 0xD7
KDX_SIM_BMIC_REPLY(writeServerNames);  // 0xD6

#undef KDX_SIM_BMIC_REPLY

}  // namespace Sim
