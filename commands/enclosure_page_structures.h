// Pages that enclosure processors and enclosure pass-through devices exchange over SCSI.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct _SEP_CONFIGURATION_MODE_BUFFER {
    uint8_t bStoredMode;  // kept in NVRAM
    uint8_t bCurrentMode;
    uint8_t bReserved[2];
};
static_assert(sizeof(_SEP_CONFIGURATION_MODE_BUFFER) == 4, "SEP configuration mode buffer is 4 bytes");

struct _CHASSIS_SERIAL_NUMBER_PAGE {
    uint8_t bPage[32];
};
static_assert(sizeof(_CHASSIS_SERIAL_NUMBER_PAGE) == 32, "chassis serial number page is 32 bytes");

struct _AUTO_REV_NUMBER {
    uint8_t bNumber;
};
static_assert(sizeof(_AUTO_REV_NUMBER) == 1, "auto revision number is one byte");

// Two 16-bit fields travel big-endian; every other byte passes as it stands.
struct SWITCH_CONFIGURATION_PAGE {
    uint8_t bHeader[2];
    uint16_t wFirstField;
    uint8_t bMiddle[12];
    uint16_t wSecondField;
    uint8_t bRest[334];
};
static_assert(sizeof(SWITCH_CONFIGURATION_PAGE) == 352, "switch configuration page is 352 bytes");
static_assert(offsetof(SWITCH_CONFIGURATION_PAGE, wFirstField) == 2, "first converted field at 2");
static_assert(offsetof(SWITCH_CONFIGURATION_PAGE, wSecondField) == 16, "second converted field at 16");

#pragma pack(pop)
