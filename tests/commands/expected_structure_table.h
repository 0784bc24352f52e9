// The controller structure table as the controller's documentation lists it: every structure in
// registration order with its total size and member count.
#pragma once

#include <cstddef>

// Gives the expected name, byte size and member count of each controller structure, with totals to
// check a whole table against. The array order is the registration order, so rows can be compared
// by index as well as by name. The two totals are separate literals, not computed from the array,
// so a row that is added, removed or changed must be carried over to them by hand.
struct ExpectedStructure {
    const char* name;
    // Exact total in bytes, not rounded up to an alignment: TRANSFER_DATA is 5 and ALARM_STRUCTURE
    // is 21.
    unsigned int size;
    unsigned int memberCount;
};

// Being inline, the array is one object shared by the sources that include this header. Inserting
// a row in the middle shifts the index of those behind it.
inline constexpr ExpectedStructure kExpectedStructureTable[] = {
    {"NO_PAYLOAD", 512, 1},
    {"DUMMY_PAYLOAD", 512, 1},
    {"CLP_PASS_THROUGH_BUFFER", 4352, 2},
    {"ERASE_STATE", 512, 9},
    {"PHYSICAL_DRIVE_ERROR_LOG_ENTRY", 20, 12},
    {"PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG", 512, 7},
    {"SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG", 1536, 7},
    {"SENSE_MNP_STATISTICS", 256, 44},
    {"SENSE_MNP_THRESHOLDS", 160, 37},
    {"SENSE_MNP_VIOLATIONS", 512, 6},
    {"MNP_PARAMETER_CONTROL", 128, 44},
    {"MIRROR_DRIVE_PAIR_INFO", 1024, 6},
    {"READ_WRITE_BUFFER", 512, 1},
    {"LOCK_MANAGEMENT_BUFFER", 4, 1},
    {"COLLECT_BUFFER_PAYLOAD", 16384, 1},
    {"INJECT_FAULT", 48, 14},
    {"MARK_BAD_SECTOR", 8, 4},
    {"MESSAGE", 256, 1},
    {"REDUNDANT_CONTROLLER_PARAMETERS", 512, 30},
    {"MNP_DELAY", 512, 2},
    {"FLUSH_DISABLE_CACHE", 512, 2},
    {"LABEL_LOGICAL_DRIVE", 512, 3},
    {"REORDER_LOGICAL_DRIVES", 512, 6},
    {"SURFACE_ANALYSIS_SETTINGS", 64, 24},
    {"SURFACE_STATUS", 1536, 35},
    {"MNP_STATUS", 512, 4},
    {"SURFACE_DELAY", 512, 2},
    {"IDENTIFY_CONTROLLER", 512, 84},
    {"CONTROLLER_PARAMETERS", 512, 35},
    {"TRANSFER_DATA", 5, 3},
    {"CACHE_CONFIG_STATUS", 512, 36},
    {"DRIVE_PARAM_TABLE", 16, 12},
    {"LOGICAL_DRIVE_CONFIG", 512, 55},
    {"IDENTIFY_LOGICAL_DRIVE", 512, 12},
    {"LOGICAL_DRIVE_STATUS", 1536, 46},
    {"PHYSICAL_DRIVE_STATUS", 2048, 57},
    {"MAINTENANCE_OPERATION", 512, 8},
    {"FAIL_PHYSICAL_DRIVE_OPERATION", 512, 2},
    {"RESET_SCSI_DEVICE_OPERATION", 512, 3},
    {"PHYSICAL_PORT_INFO", 8, 3},
    {"ADDITIONAL_PHYSICAL_PORT_INFO", 32, 2},
    {"SUBSYSTEM_PARAMETERS", 1536, 30},
    {"BOX_INQUIRY_DATA", 36, 10},
    {"ALARM_STRUCTURE", 21, 5},
    {"SENSE_BUS_PARAMETERS", 1024, 67},
    {"EXTERNAL_BOX_PARAMETERS", 512, 10},
    {"VOLUME_PROFILE_DATA", 1740, 9},
    {"VOLUME_PROFILE_DATA_TOTAL", 24368, 3},
    {"SENSE_EXPANSION_ABILITY", 512, 8},
    {"SCSI_STANDARD_INQUIRY_DATA", 256, 7},
    {"SCSI_DEVICE_INFORMATION", 256, 6},
    {"SCSI_TESSAL_INQUIRY_DATA", 256, 5},
    {"PASS_THROUGH_SPECIAL_INQUIRY", 802, 25},
    {"NOTIFY_ON_EVENT", 512, 14},
    {"LOCAL_NVRAM_ERROR", 12, 5},
    {"ORVATH_LOCAL_NVRAM", 1024, 14},
    {"ULVANE_LOCAL_NVRAM", 1024, 15},
    {"KESTRIN_LOCAL_NVRAM", 1024, 26},
    {"PENDREL_LOCAL_NVRAM", 8192, 28},
};

// Number of rows above. A comparison that also checks this count notices a row lost from the array
// itself.
inline constexpr std::size_t kExpectedStructureCount = 59;
// Sum of the memberCount column over the 59 rows.
inline constexpr std::size_t kExpectedMemberCount = 951;
