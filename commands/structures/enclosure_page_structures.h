// Controller wire structures: the pages that enclosure processors and enclosure pass-through
// devices exchange over SCSI.
#pragma once

#include "commands/structures/wire_layout.h"

// The SEP's configuration mode: the stored one (kept in NVRAM), then the current one.
#define KDX_WIRE_MEMBERS_SEP_CONFIGURATION_MODE_BUFFER(F, A) \
    F(0, bStoredMode, BYTE)                                  \
    F(1, bCurrentMode, BYTE)                                 \
    A(2, bReserved, BYTE, 2)
KDX_WIRE_STRUCTURE(SEP_CONFIGURATION_MODE_BUFFER, 4)

#define KDX_WIRE_MEMBERS_CHASSIS_SERIAL_NUMBER_PAGE(F, A) A(0, bPage, BYTE, 32)
KDX_WIRE_STRUCTURE(CHASSIS_SERIAL_NUMBER_PAGE, 32)

#define KDX_WIRE_MEMBERS_AUTO_REV_NUMBER(F, A) F(0, bNumber, BYTE)
KDX_WIRE_STRUCTURE(AUTO_REV_NUMBER, 1)

// Two 16-bit fields travel big-endian; every other byte passes as it stands.
#define KDX_WIRE_MEMBERS_SWITCH_CONFIGURATION_PAGE(F, A) \
    A(0, bHeader, BYTE, 2)                               \
    F(2, wFirstField, WORD)                              \
    A(4, bMiddle, BYTE, 12)                              \
    F(16, wSecondField, WORD)                            \
    A(18, bRest, BYTE, 334)
KDX_WIRE_STRUCTURE(SWITCH_CONFIGURATION_PAGE, 352)
// The page is named without the leading underscore of the other structures.
using SWITCH_CONFIGURATION_PAGE = _SWITCH_CONFIGURATION_PAGE;
