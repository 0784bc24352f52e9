// Controller wire structures: what a controller is and what it can do.
#pragma once

#include "commands/structures/wire_layout.h"

// Identify controller (opcode 0x11): revisions, drive maps, limits and support flags.
// Transfers beyond 512 bytes are sized from dwTotalStructureLength.
#define KDX_WIRE_MEMBERS_IDENTIFY_CONTROLLER(F, A)     \
    F(0, bConfiguredLogicalDrives, BYTE)               \
    F(1, dwConfigurationSignature, DWORD)              \
    A(5, sRAMFirmwareRev, CHAR, 4)                     \
    A(9, sROMFirmwareRev, CHAR, 4)                     \
    F(13, bHardwareRevision, BYTE)                     \
    A(14, sBootBlockRevision, CHAR, 4)                 \
    F(18, dwDrivePresentMap, DWORD)                    \
    F(22, dwExternalDriveMap, DWORD)                   \
    F(26, dwBoardID, DWORD)                            \
    F(30, bSwappedCableFlags, BYTE)                    \
    F(31, dwNonDiskMap, DWORD)                         \
    F(35, bBadHostRAMAddr, BYTE)                       \
    F(36, bCPURev, BYTE)                               \
    F(37, bPDPIRev, BYTE)                              \
    F(38, bEPICRev, BYTE)                              \
    F(39, bWCXCRev, BYTE)                              \
    F(40, cMarketingRevision, CHAR)                    \
    F(41, bControllerFlags, BYTE)                      \
    F(42, bHostFlags, BYTE)                            \
    F(43, bExpandDisableCode, BYTE)                    \
    F(44, bProtocolChipCount, BYTE)                    \
    F(45, dwMaximumBlocks, DWORD)                      \
    F(49, dwControllerClock, DWORD)                    \
    F(53, bDrivesPerBus, BYTE)                         \
    A(54, pbBigDrivePresentMap, BYTE, 16)              \
    A(70, pbBigExternalDriveMap, BYTE, 16)             \
    A(86, pbBigNonDiskMap, BYTE, 16)                   \
    F(102, wTaskFlags, WORD)                           \
    F(104, bBussesForICL, BYTE)                        \
    F(105, bSupportedControllerModes, BYTE)            \
    F(106, bCurrentControllerMode, BYTE)               \
    F(107, bControllerStatus, BYTE)                    \
    F(108, bRedundantFailureReason, BYTE)              \
    F(109, bUnsupportedNILEBusses, BYTE)               \
    F(110, bHostI2CAutorev, BYTE)                      \
    F(111, bCPLDRevision, BYTE)                        \
    F(112, bFibreChipCount, BYTE)                      \
    F(113, bDaughterboardType, BYTE)                   \
    F(114, bMoreSwappedCableFlags, BYTE)               \
    F(115, reserved3, RESERVED)                        \
    F(116, bAccessModuleStatus, BYTE)                  \
    F(117, bPKWSupport, BYTE)                          \
    A(118, pbFeaturesSupported, BYTE, 11)              \
    A(129, sROMInactiveRev, CHAR, 4)                   \
    F(133, bActiveROMStatus, BYTE)                     \
    F(134, bPPCtoPCIBridgeStatus, BYTE)                \
    F(135, dwRedundantServerInfo, DWORD)               \
    F(139, bPercentWriteCache, BYTE)                   \
    F(140, wDaughterboardSizeInMB, WORD)               \
    F(142, bCacheBatteryCount, BYTE)                   \
    F(143, wTotalAvailableMemorySize, WORD)            \
    F(145, bMoreControllerFlags, BYTE)                 \
    F(146, bXBoardHostI2CAutorev, BYTE)                \
    F(147, bBatteryPICRev, BYTE)                       \
    A(148, sDDFFVersion, CHAR, 4)                      \
    F(152, wMaximumLogicalDevicesSupported, WORD)      \
    F(154, wExtendedLogicalUnitCount, WORD)            \
    F(156, wMaximumPhysicalDevicesSupported, WORD)     \
    F(158, wMaximumPhysicalDrivesPerLogicalUnit, WORD) \
    F(160, bEnclosureCount, BYTE)                      \
    F(161, bExpanderCount, BYTE)                       \
    F(162, wOffsetToExtendedDrivePresentMap, WORD)     \
    F(164, wOffsetToExtendedExternalDriveMap, WORD)    \
    F(166, wOffsetToExtendedNonDiskMap, WORD)          \
    A(168, bInternalPortStatus, BYTE, 8)               \
    A(176, bExternalPortStatus, BYTE, 8)               \
    F(184, dwYetMoreControllerFlags, DWORD)            \
    F(188, bLastLockup, BYTE)                          \
    F(189, bPCISlot, BYTE)                             \
    F(190, wFirmwareBuildNumber, WORD)                 \
    F(192, dwMaximumSafeFullStripeSizeMB, DWORD)       \
    F(196, dwTotalStructureLength, DWORD)              \
    A(200, sVendorID, CHAR, 8)                         \
    A(208, sProductID, CHAR, 16)                       \
    F(224, dwExtendedLastLockup, DWORD)                \
    F(228, wMaximumRAID01StripeSize, WORD)             \
    F(230, wMaximumRAID45StripeSize, WORD)             \
    F(232, wMaximumRAID6StripeSize, WORD)              \
    F(234, wYetMoreSwappedCableFlags, WORD)            \
    F(236, bMaximumDevicePaths, BYTE)                  \
    F(237, reserved2, RESERVED)                        \
    F(238, wOffsetToZonedInDriveMap, WORD)             \
    F(240, dwFixedStructureLength, DWORD)              \
    A(244, reserved1, RESERVED, 268)
// The 512 bytes are the fixed part, ending with 244 + 268. dwTotalStructureLength lies at 196 to
// 199, inside that part, so a first transfer of 512 bytes is enough to learn the full length.
// Drive maps come in growing forms: a DWORD at 18 has 32 bits, the 16 bytes at 54 have 128, and
// the extended map is located through the offset stored at 162. Text members fill their space
// exactly: sRAMFirmwareRev takes bytes 5 to 8 and the next revision starts at 9, so there is no
// extra byte for a terminating zero and the length must come from the layout.
KDX_WIRE_STRUCTURE(IDENTIFY_CONTROLLER, 512)

// Sense expansion ability (0x59): which logical drives can be transformed.
#define KDX_WIRE_MEMBERS_SENSE_EXPANSION_ABILITY(F, A)           \
    F(0, dwSupportFlags, DWORD)                                  \
    F(4, dwExpansionMemorySize, DWORD)                           \
    A(8, pbTransformationCapabilityStatus, BYTE, 32)             \
    F(40, wOffsetToExtendedTransformationCapabilityStatus, WORD) \
    F(42, wMaximumLogicalDevicesSupported, WORD)                 \
    F(44, dwTotalStructureLength, DWORD)                         \
    F(48, dwFixedStructureLength, DWORD)                         \
    A(52, reserved1, RESERVED, 460)
KDX_WIRE_STRUCTURE(SENSE_EXPANSION_ABILITY, 512)
