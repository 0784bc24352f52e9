// The numbers each controller structure converts between little-endian and
// host order, as (offset, width) pairs in conversion order, written out by hand.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Holds, per controller structure, the numbers whose bytes are reordered, so that a test can
// compare what a conversion touched with a fixed list. Three rows of the map are generated by the
// two helpers when the table is first built; the others are literal pairs. The pairs stand in
// conversion order, so their sequence matters as much as their content. A structure with nothing
// to convert has an empty list, which a lookup can tell apart from a name that is absent.
struct ExpectedField {
    // Counted in bytes from the start of the structure. It need not be a multiple of the width:
    // IDENTIFY_CONTROLLER has a 4-byte number at offset 1.
    std::uint32_t offset;
    // In bytes; the table uses 2, 4 and 8. Single bytes have no byte order and so get no pair.
    std::uint32_t width;
};

// An error log has two header numbers, three numbers per entry and one number behind the last
// entry, which makes 3 * entries + 3 pairs: 63 for 20 entries, 195 for 64.
inline std::vector<ExpectedField> errorLogExpectedFields(std::uint32_t entries) {
    std::vector<ExpectedField> fields{{1, 2}, {4, 4}};
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries are 20 bytes long and begin at byte 8, so entry 1 starts at 28 and adds (36, 4),
        // (40, 4) and (44, 2).
        const std::uint32_t start = 8 + 20 * i;
        fields.push_back({start + 8, 4});
        fields.push_back({start + 12, 4});
        fields.push_back({start + 16, 2});
    }
    // This offset moves with the entry count: 408 for 20 entries, 1288 for 64.
    fields.push_back({8 + 20 * entries, 4});
    return fields;
}

// Here last is the offset of the final word, not the end of the range: wordsFrom(0, 84) gives 43
// pairs covering bytes 0 to 85. A first greater than last gives an empty list.
inline std::vector<ExpectedField> wordsFrom(std::uint32_t first, std::uint32_t last) {
    std::vector<ExpectedField> fields;
    for (std::uint32_t offset = first; offset <= last; offset += 2) fields.push_back({offset, 2});
    return fields;
}

// Keyed by structure name without its leading underscore.
inline const std::map<std::string, std::vector<ExpectedField>>& expectedConvertedFields() {
    // Built once, on the first call, and shared by later callers, so the returned reference stays
    // valid until program exit. Keys must be unique: of two rows with the same name the map keeps
    // one, without any diagnostic.
    static const std::map<std::string, std::vector<ExpectedField>> table = {
        {"IDENTIFY_CONTROLLER", {{1, 4}, {18, 4}, {22, 4}, {26, 4}, {31, 4}, {45, 4}, {49, 4}, {102, 2}, {143, 2}}},
        {"PHYSICAL_DRIVE_STATUS", {{2, 2}, {4, 4}, {8, 4}, {108, 4}, {116, 4}}},
        {"LOGICAL_DRIVE_CONFIG",
         {{0, 4},
          {4, 2},
          {8, 2},
          {10, 2},
          {12, 2},
          {14, 2},
          {16, 8},
          {24, 2},
          {30, 2},
          {35, 2},
          {39, 2},
          {42, 2},
          {46, 4},
          {50, 2},
          {52, 4},
          {62, 2},
          {66, 4},
          {74, 4},
          {78, 4}}},
        {"IDENTIFY_LOGICAL_DRIVE", {{0, 2}, {2, 4}, {6, 2}, {11, 2}, {15, 2}, {18, 2}, {26, 4}, {94, 8}}},
        {"LOGICAL_DRIVE_STATUS", {{1, 4}, {421, 4}, {490, 4}, {494, 4}, {531, 4}, {988, 8}, {996, 2}, {998, 2}}},
        {"CACHE_CONFIG_STATUS",
         {{0, 4},
          {4, 2},
          {6, 2},
          {32, 4},
          {36, 2},
          {38, 2},
          {40, 2},
          {42, 2},
          {44, 2},
          {46, 2},
          {208, 2},
          {211, 4},
          {218, 2},
          {222, 2}}},
        {"CONTROLLER_PARAMETERS", {{3, 2}, {6, 2}, {8, 2}, {116, 4}, {132, 4}}},
        {"REDUNDANT_CONTROLLER_PARAMETERS", {{4, 4}, {10, 2}, {12, 4}, {116, 4}}},
        {"MAINTENANCE_OPERATION", {{0, 4}, {4, 4}}},
        {"SENSE_EXPANSION_ABILITY", {{0, 4}, {4, 4}}},
        {"SENSE_BUS_PARAMETERS", {{128, 2}}},
        {"SURFACE_STATUS", {{0, 2}, {100, 2}}},
        {"MNP_STATUS", {{0, 2}, {2, 2}, {4, 2}}},
        {"MNP_DELAY", {{0, 2}}},
        {"SURFACE_DELAY", {{0, 2}}},
        {"FAIL_PHYSICAL_DRIVE_OPERATION", {{0, 2}}},
        {"FLUSH_DISABLE_CACHE", {{0, 2}}},
        {"LOCK_MANAGEMENT_BUFFER", {{0, 4}}},
        {"PASS_THROUGH_SPECIAL_INQUIRY", {{0, 4}, {8, 4}, {274, 4}, {540, 4}}},
        {"CONNECTION_NAME_INTIATORID_ENTRIES", {{0, 2}}},
        {"PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG", errorLogExpectedFields(20)},
        {"SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG", errorLogExpectedFields(64)},
        {"MNP_PARAMETER_CONTROL", wordsFrom(0, 84)},
        {"SENSE_MNP_STATISTICS",
         {{68, 4},  {72, 8},  {80, 4},  {84, 4},  {88, 8},  {96, 8},  {104, 4}, {108, 4}, {112, 8}, {120, 8},
          {128, 4}, {132, 2}, {134, 2}, {136, 2}, {138, 2}, {140, 2}, {142, 4}, {146, 4}, {150, 2}, {152, 2},
          {154, 2}, {156, 2}, {158, 2}, {160, 2}, {162, 2}, {164, 2}, {166, 4}, {170, 4}, {174, 4}, {178, 4},
          {182, 4}, {186, 2}, {188, 2}, {198, 2}, {200, 2}, {202, 2}, {204, 2}, {206, 2}, {208, 4}}},
        {"SENSE_MNP_THRESHOLDS", {{0, 2},  {2, 4},  {6, 4},  {10, 4}, {14, 8}, {22, 4},  {26, 4},  {30, 8},  {38, 4},
                                  {42, 2}, {44, 2}, {46, 2}, {48, 2}, {50, 2}, {52, 4},  {56, 2},  {58, 2},  {60, 2},
                                  {62, 2}, {64, 2}, {66, 2}, {68, 2}, {70, 2}, {72, 4},  {76, 4},  {80, 4},  {84, 4},
                                  {88, 4}, {92, 2}, {94, 2}, {96, 2}, {98, 2}, {100, 2}, {102, 2}, {104, 2}, {106, 4}}},
        {"LOGGED_IN_DEVICES_BUFFER", {{0, 4}, {4, 4}}},
        {"NO_PAYLOAD", {}},
        {"ERASE_STATE", {}},
        {"REORDER_LOGICAL_DRIVES", {}},
        {"LABEL_LOGICAL_DRIVE", {}},
        {"MIRROR_DRIVE_PAIR_INFO", {}},
        {"SENSE_MNP_VIOLATIONS", {}},
        {"SUBSYSTEM_PARAMETERS", {}},
        {"EXTERNAL_BOX_PARAMETERS", {}},
        {"VOLUME_PROFILE_DATA_TOTAL", {}},
        {"READ_WRITE_BUFFER", {}},
        {"ULVANE_LOCAL_NVRAM", {}},
        {"KESTRIN_LOCAL_NVRAM", {}},
        {"ORVATH_LOCAL_NVRAM", {}},
        {"PENDREL_LOCAL_NVRAM", {}},
        {"CLP_PASS_THROUGH_BUFFER", {}},
        {"NOTIFY_ON_EVENT", {}},
    };
    return table;
}
