// Controller wire structures: controller settings and the subsystem record.
#pragma once

#include "commands/structures/wire_layout.h"

// Sense (0x64) and set (0x63) controller parameters.
#define KDX_WIRE_MEMBERS_CONTROLLER_PARAMETERS(F, A) \
    F(0, bLEDFlag, BYTE)                             \
    F(1, bCmdListVerification, BYTE)                 \
    F(2, bBackedOutWriteDrives, BYTE)                \
    F(3, wParityStripes, WORD)                       \
    F(5, bControllerConfigurationFlags, BYTE)        \
    F(6, wQueueDepth, WORD)                          \
    F(8, wElevatorTrend, WORD)                       \
    F(10, bElevatorState, BYTE)                      \
    F(11, bForceScanComplete, BYTE)                  \
    F(12, bForcedTransferMode, BYTE)                 \
    F(13, bForcedTransferWidth, BYTE)                \
    F(14, bRebuildPriority, BYTE)                    \
    F(15, bExpandPriority, BYTE)                     \
    F(16, bHostSdbASICFix, BYTE)                     \
    F(17, bPDPIBurstDisabled, BYTE)                  \
    A(18, sSoftwareName, CHAR, 64)                   \
    A(82, sHardwareName, CHAR, 32)                   \
    F(114, bBridgeRevision, BYTE)                    \
    F(115, bSnapshotPriority, BYTE)                  \
    F(116, dwOSSpecific, DWORD)                      \
    F(120, bPOSTPromptTimeout, BYTE)                 \
    F(121, bAutomaticDriveSlamming, BYTE)            \
    F(122, bDevicePathSelectionMethod, BYTE)         \
    F(123, bNVRAMFlags, BYTE)                        \
    F(124, bCacheNVRAMFlags, BYTE)                   \
    F(125, bDriveConfigurationFlags, BYTE)           \
    A(126, reserved2, RESERVED, 2)                   \
    F(128, bOverTemperatureWarning, BYTE)            \
    F(129, bOverTemperatureShutdown, BYTE)           \
    F(130, bOverTemperatureConditionCancelled, BYTE) \
    F(131, bMaxCoalesceCommands, BYTE)               \
    F(132, dwMaxCoalesceDelay, DWORD)                \
    A(136, sDravoPassword, CHAR, 4)                  \
    A(140, sAccessID, CHAR, 16)                      \
    A(156, reserved1, RESERVED, 356)
// Describes four controller records and two port-element records as member lists, where F gives an
// offset, a name and a type, and A adds an element count. Each list is gapless and packed:
// wParityStripes fills bytes 3 and 4, so natural alignment would shift what follows. The last
// reserved block closes the record, here 156 + 356 = 512, so a new member has to take its bytes
// from reserved space to keep later offsets and the total. Both port records must be declared
// before SUBSYSTEM_PARAMETERS, which embeds eight of each twice: 496 + 8 * 8 = 560, and 644 + 8 *
// 32 = 900.
KDX_WIRE_STRUCTURE(CONTROLLER_PARAMETERS, 512)

// Sense (0x82) and set (0x81) redundant-controller parameters.
#define KDX_WIRE_MEMBERS_REDUNDANT_CONTROLLER_PARAMETERS(F, A) \
    F(0, bSupportedControllerModes, BYTE)                      \
    F(1, bCurrentControllerMode, BYTE)                         \
    F(2, bControllerStatus, BYTE)                              \
    F(3, bRedundantFailureReason, BYTE)                        \
    F(4, dwRedundantWarningCodes, DWORD)                       \
    F(8, bSlotControlFlags, BYTE)                              \
    F(9, bLinkedIRQ, BYTE)                                     \
    F(10, wLinked16bitIOAddress, WORD)                         \
    F(12, dwLinkedMemoryAddress, DWORD)                        \
    A(16, sCurrentControllerIdentifier, CHAR, 32)              \
    A(48, sLinkedControllerIdentifier, CHAR, 32)               \
    A(80, sCommonControllerIdentifier, CHAR, 32)               \
    F(112, bCurrentControllerType, BYTE)                       \
    F(113, bLinkedControllerType, BYTE)                        \
    F(114, wMoreSlotControlFlags, WORD)                        \
    F(116, dwLinked32bitIOAddress, DWORD)                      \
    A(120, pbPhysicalSlots, BYTE, 2)                           \
    A(122, pbControllerOrder, BYTE, 2)                         \
    F(124, dwCurrentLunOwnership, DWORD)                       \
    F(128, dwPreferedLunOwnership, DWORD)                      \
    F(132, bMinimumPercentProxiedRequests, BYTE)               \
    F(133, bMinimumRequestsForImplicitPathChange, BYTE)        \
    F(134, bMinimumPathOwnershipTimeAfterBoot, BYTE)           \
    F(135, bMinimumPathOwnershipTimeAfterPathChange, BYTE)     \
    F(136, wOffsetToExtendedCurrentLunOwnership, WORD)         \
    F(138, wOffsetToExtendedPreferedLunOwnership, WORD)        \
    F(140, dwTotalStructureLength, DWORD)                      \
    F(144, wMaximumLogicalDevicesSupported, WORD)              \
    F(146, dwFixedStructureLength, DWORD)                      \
    A(150, reserved1, RESERVED, 362)
KDX_WIRE_STRUCTURE(REDUNDANT_CONTROLLER_PARAMETERS, 512)

// One controller port, an element of SUBSYSTEM_PARAMETERS.
#define KDX_WIRE_MEMBERS_PHYSICAL_PORT_INFO(F, A) \
    F(0, dwControllerPhyMap, DWORD)               \
    A(4, sPhysicalPort, CHAR, 2)                  \
    A(6, reserved, RESERVED, 2)
KDX_WIRE_STRUCTURE(PHYSICAL_PORT_INFO, 8)

// SAS address of one controller port, an element of SUBSYSTEM_PARAMETERS.
#define KDX_WIRE_MEMBERS_ADDITIONAL_PHYSICAL_PORT_INFO(F, A) \
    A(0, bSASAddress, BYTE, 8)                               \
    A(8, reserved, RESERVED, 24)
KDX_WIRE_STRUCTURE(ADDITIONAL_PHYSICAL_PORT_INFO, 32)

// Sense subsystem information (0x66): serial numbers, port names and port tables.
#define KDX_WIRE_MEMBERS_SUBSYSTEM_PARAMETERS(F, A)                      \
    F(0, bControllerSlotNumber, BYTE)                                    \
    A(1, reserved3, RESERVED, 3)                                         \
    A(4, sChassisSerialNumber, CHAR, 32)                                 \
    A(36, bPortName, BYTE, 8)                                            \
    A(44, sControllerSerialNumber, CHAR, 32)                             \
    A(76, sCacheSerialNumber, CHAR, 32)                                  \
    A(108, bLinkedPortName, BYTE, 8)                                     \
    A(116, sLinkedControllerSerialNumber, CHAR, 32)                      \
    A(148, sLinkedCacheSerialNumber, CHAR, 32)                           \
    A(180, sSystemBoardSerialNumber, CHAR, 32)                           \
    A(212, sPowerBackplaneSerialNumber, CHAR, 32)                        \
    A(244, sSCSIDriveBackplaneSerialNumber, CHAR, 32)                    \
    A(276, sFanModuleSerialNumber, CHAR, 32)                             \
    A(308, sPowerSupply0SerialNumber, CHAR, 32)                          \
    A(340, sPowerSupply1SerialNumber, CHAR, 32)                          \
    A(372, sPowerBayFanModuleSerialNumber, CHAR, 32)                     \
    A(404, sFibreDaughterBoardSerialNumber, CHAR, 16)                    \
    A(420, bNodeName, CHAR, 8)                                           \
    A(428, sDriveBackplane1SerialNumber, CHAR, 32)                       \
    A(460, sFanModule1SerialNumber, CHAR, 32)                            \
    F(492, bInternalPortCount, BYTE)                                     \
    F(493, bExternalPortCount, BYTE)                                     \
    A(494, reserved2, RESERVED, 2)                                       \
    A(496, internalPortInfo, PHYSICAL_PORT_INFO, 8)                      \
    A(560, externalPortInfo, PHYSICAL_PORT_INFO, 8)                      \
    A(624, sProductID, CHAR, 16)                                         \
    F(640, dwTotalStructureLength, DWORD)                                \
    A(644, additionalInternalPortInfo, ADDITIONAL_PHYSICAL_PORT_INFO, 8) \
    A(900, additionalExternalPortInfo, ADDITIONAL_PHYSICAL_PORT_INFO, 8) \
    A(1156, reserved1, RESERVED, 380)
KDX_WIRE_STRUCTURE(SUBSYSTEM_PARAMETERS, 1536)
