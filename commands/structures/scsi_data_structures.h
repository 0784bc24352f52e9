// Controller wire structures: the records that the standard SCSI queries and transfers fill byte for byte.
#pragma once

#include "commands/structures/wire_layout.h"

// Standard inquiry data.
#define KDX_WIRE_MEMBERS_StandardInquiry(F, A) \
    F(0, bPeripheral, BYTE)                    \
    F(1, bRemovable, BYTE)                     \
    F(2, bVersion, BYTE)                       \
    F(3, bResponseFormat, BYTE)                \
    F(4, bAdditionalLength, BYTE)              \
    A(5, pbFlags, BYTE, 3)                     \
    A(8, sVendorId, CHAR, 8)                   \
    A(16, sProductId, CHAR, 16)                \
    A(32, sProductRevision, CHAR, 4)           \
    A(36, pbVendorSpecific, BYTE, 20)          \
    A(56, pbReserved1, BYTE, 2)                \
    A(58, pbVersionDescriptors, BYTE, 16)      \
    A(74, pbReserved2, BYTE, 22)
KDX_WIRE_STRUCTURE(StandardInquiry, 96)

// Vital product data page 80h: the unit serial number.
#define KDX_WIRE_MEMBERS_VPD_PAGE_80(F, A) \
    F(0, bPeripheral, BYTE)                \
    F(1, bPageCode, BYTE)                  \
    F(2, bReserved, BYTE)                  \
    F(3, bPageLength, BYTE)                \
    A(4, sSerialNumber, CHAR, 251)
KDX_WIRE_STRUCTURE(VPD_PAGE_80, 255)

// A volume's identifiers taken from the device identification page.
#define KDX_WIRE_MEMBERS_VolumeIdentifier(F, A) \
    A(0, pbNaaIdentifier, BYTE, 16)             \
    A(16, pbVendorIdentifier, BYTE, 4)          \
    A(20, pbReserved, BYTE, 12)
KDX_WIRE_STRUCTURE(VolumeIdentifier, 32)

// One 512-byte block.
#define KDX_WIRE_MEMBERS_READ_WRITE_512_BUFFER(F, A) A(0, pbData, BYTE, 512)
KDX_WIRE_STRUCTURE(READ_WRITE_512_BUFFER, 512)

// One device of the physical LUN report in its extended form: the address a pass-through request
// names it by, and its device type.
#define KDX_WIRE_MEMBERS_REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY(F, A) \
    A(0, bLunAddress, BYTE, 8)                                   \
    A(8, bReserved1, BYTE, 8)                                    \
    F(16, bDeviceType, BYTE)                                     \
    A(17, bReserved2, BYTE, 7)
KDX_WIRE_STRUCTURE(REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY, 24)
