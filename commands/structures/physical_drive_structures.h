// Controller wire structures: identity, error logs and operations of one physical drive.
#pragma once

#include "commands/structures/wire_layout.h"

// Identify physical drive (0x15).
#define KDX_WIRE_MEMBERS_PHYSICAL_DRIVE_STATUS(F, A) \
    F(0, bSCSIBus, BYTE)                             \
    F(1, bSCSIID, BYTE)                              \
    F(2, wBlockSize, WORD)                           \
    F(4, dwTotalBlocks, DWORD)                       \
    F(8, dwReservedBlocks, DWORD)                    \
    A(12, sDriveModel, CHAR, 40)                     \
    A(52, sDriveSerialNumber, CHAR, 40)              \
    A(92, sDriveFirmwareRevision, CHAR, 8)           \
    F(100, bSCSIInquiryBits, BYTE)                   \
    F(101, bTessalDriveStamped, BYTE)                \
    F(102, bLastFailureReason, BYTE)                 \
    F(103, bDeviceFlags, BYTE)                       \
    F(104, bMoreDeviceFlags, BYTE)                   \
    F(105, bSCSILun, BYTE)                           \
    F(106, bYetMoreDeviceFlags, BYTE)                \
    F(107, bEvenMoreDeviceFlags, BYTE)               \
    F(108, dwSpiSpeedRules, DWORD)                   \
    A(112, sPhysicalPort, CHAR, 2)                   \
    F(114, bPhysicalBox, BYTE)                       \
    F(115, bPhysicalBay, BYTE)                       \
    F(116, dwRPM, DWORD)                             \
    F(120, bDeviceType, BYTE)                        \
    F(121, bSATAVersion, BYTE)                       \
    F(122, qwBIGTotalBlockCount, QWORD)              \
    F(130, qwRISStartingLBA, QWORD)                  \
    F(138, dwRISSize, DWORD)                         \
    A(142, bWWID, BYTE, 20)                          \
    A(162, bControllerPHYMap, BYTE, 32)              \
    F(194, wPHYCount, WORD)                          \
    A(196, bPHYConnectedDeviceType, BYTE, 256)       \
    A(452, bPHYToDriveBayNumber, BYTE, 256)          \
    A(708, wPHYToAttachedDeviceIndex, WORD, 256)     \
    F(1220, bBoxIndex, BYTE)                         \
    F(1221, bGBXSupport, BYTE)                       \
    F(1222, wExtraDeviceFlags, WORD)                 \
    A(1224, bNegotiatedLinkRate, BYTE, 256)          \
    A(1480, bPhyToPhyMap, BYTE, 256)                 \
    F(1736, bRedundantPathPresentMap, BYTE)          \
    F(1737, bRedundantPathFailureMap, BYTE)          \
    F(1738, bActivePathNumber, BYTE)                 \
    A(1739, sMultiPathPort1, CHAR, 2)                \
    A(1741, sMultiPathPort2, CHAR, 2)                \
    A(1743, sMultiPathPort3, CHAR, 2)                \
    A(1745, sMultiPathPort4, CHAR, 2)                \
    A(1747, sMultiPathPort5, CHAR, 2)                \
    A(1749, sMultiPathPort6, CHAR, 2)                \
    A(1751, sMultiPathPort7, CHAR, 2)                \
    A(1753, sMultiPathPort8, CHAR, 2)                \
    F(1755, bMultiPathBox1, BYTE)                    \
    F(1756, bMultiPathBox2, BYTE)                    \
    F(1757, bMultiPathBox3, BYTE)                    \
    F(1758, bMultiPathBox4, BYTE)                    \
    F(1759, bMultiPathBox5, BYTE)                    \
    F(1760, bMultiPathBox6, BYTE)                    \
    F(1761, bMultiPathBox7, BYTE)                    \
    F(1762, bMultiPathBox8, BYTE)                    \
    A(1763, reserved, RESERVED, 285)
// Lays out what a controller reports about one physical drive, the two forms of its error log, and
// the buffers that erase, fail, reset or disturb a drive. PHYSICAL_DRIVE_ERROR_LOG_ENTRY must be
// expanded before both logs, which nest it as their element. The logs share their first 8 bytes,
// but 20 entries of 20 bytes put dwReferenceTime at 408 and 64 entries put it at 1288, so reading
// a log through the wrong form takes the time from the wrong place. Reserved tails pad most
// buffers to a fixed transfer size, so a member added there must shorten the tail by its own
// width, or the size check fails.
KDX_WIRE_STRUCTURE(PHYSICAL_DRIVE_STATUS, 2048)

// One logged drive error, the element of the drive error logs.
#define KDX_WIRE_MEMBERS_PHYSICAL_DRIVE_ERROR_LOG_ENTRY(F, A) \
    F(0, bErrorType, BYTE)                                    \
    F(1, bSCSIOperationCode, BYTE)                            \
    F(2, bSCSIStatus, BYTE)                                   \
    F(3, bCAMStatus, BYTE)                                    \
    F(4, bSenseKey, BYTE)                                     \
    F(5, bQualifier, BYTE)                                    \
    F(6, bSenseCode, BYTE)                                    \
    F(7, bBlockValid, BYTE)                                   \
    F(8, dwBlock, DWORD)                                      \
    F(12, dwReferenceTime, DWORD)                             \
    F(16, wAdditionalInformation, WORD)                       \
    A(18, reserved, RESERVED, 2)
KDX_WIRE_STRUCTURE(PHYSICAL_DRIVE_ERROR_LOG_ENTRY, 20)

// Drive error log of a parallel SCSI drive (0xA6): 20 entries.
#define KDX_WIRE_MEMBERS_PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG(F, A)      \
    F(0, bEntrySize, BYTE)                                                 \
    F(1, wEntryCount, WORD)                                                \
    F(3, bNextEntryOffset, BYTE)                                           \
    F(4, dwErrorsLogged, DWORD)                                            \
    A(8, PhysicalDriveErrorLogEntries, PHYSICAL_DRIVE_ERROR_LOG_ENTRY, 20) \
    F(408, dwReferenceTime, DWORD)                                         \
    A(412, reserved, RESERVED, 100)
KDX_WIRE_STRUCTURE(PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, 512)

// Drive error log of a serial drive (0xA6): 64 entries.
#define KDX_WIRE_MEMBERS_SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG(F, A)        \
    F(0, bEntrySize, BYTE)                                                 \
    F(1, wEntryCount, WORD)                                                \
    F(3, bNextEntryOffset, BYTE)                                           \
    F(4, dwErrorsLogged, DWORD)                                            \
    A(8, PhysicalDriveErrorLogEntries, PHYSICAL_DRIVE_ERROR_LOG_ENTRY, 64) \
    F(1288, dwReferenceTime, DWORD)                                        \
    A(1292, reserved, RESERVED, 244)
KDX_WIRE_STRUCTURE(SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, 1536)

// Erase drive (0xE4) and erase progress (0xE5). The two w-prefixed offsets are 32 bits wide.
#define KDX_WIRE_MEMBERS_ERASE_STATE(F, A)        \
    F(0, wOffsetToPhysicalDriveEraseState, DWORD) \
    F(4, wOffsetToLogicalDriveEraseState, DWORD)  \
    F(8, wMaximumPhysicalDevicesSupported, WORD)  \
    F(10, wMaximumLogicalDevicesSupported, WORD)  \
    F(12, dwTotalStructureLength, DWORD)          \
    F(16, dwFixedStructureLength, DWORD)          \
    F(20, bSupportFlags, BYTE)                    \
    F(21, bOptionFlags, BYTE)                     \
    A(22, reserved, RESERVED, 490)
KDX_WIRE_STRUCTURE(ERASE_STATE, 512)

// Fail physical drive (0xF1).
#define KDX_WIRE_MEMBERS_FAIL_PHYSICAL_DRIVE_OPERATION(F, A) \
    F(0, wPhysicalDrive, WORD)                               \
    A(2, reserved, RESERVED, 510)
KDX_WIRE_STRUCTURE(FAIL_PHYSICAL_DRIVE_OPERATION, 512)

// Bus and target of a device to reset; no command transfers it.
#define KDX_WIRE_MEMBERS_RESET_SCSI_DEVICE_OPERATION(F, A) \
    F(0, bSCSIBus, BYTE)                                   \
    F(1, bSCSIID, BYTE)                                    \
    A(2, reserved, RESERVED, 510)
KDX_WIRE_STRUCTURE(RESET_SCSI_DEVICE_OPERATION, 512)

// Bytes to invert in a target block; no command transfers it.
#define KDX_WIRE_MEMBERS_MARK_BAD_SECTOR(F, A) \
    F(0, bDriveNumber, BYTE)                   \
    F(1, bBytesToInvert, BYTE)                 \
    F(2, wStartingByteToInvert, WORD)          \
    F(4, dwTargetBlock, DWORD)
KDX_WIRE_STRUCTURE(MARK_BAD_SECTOR, 8)

// Fault injection settings; no command transfers it.
#define KDX_WIRE_MEMBERS_INJECT_FAULT(F, A) \
    F(0, dwTimeToFirstFault, DWORD)         \
    F(4, dwTimeBetweenFaults, DWORD)        \
    F(8, dwFailureTypes, DWORD)             \
    F(12, dwErrorTypes, DWORD)              \
    F(16, dwBusMap, DWORD)                  \
    A(20, pbDriveMap, BYTE, 16)             \
    A(36, reserved, RESERVED, 2)            \
    F(38, bCAMStatus, BYTE)                 \
    F(39, bSCSIStatus, BYTE)                \
    F(40, bSenseKey, BYTE)                  \
    F(41, bSenseCode, BYTE)                 \
    F(42, bSenseCodeQualifier, BYTE)        \
    F(43, bSenseByte0, BYTE)                \
    F(44, dwSenseDataInfo, DWORD)
KDX_WIRE_STRUCTURE(INJECT_FAULT, 48)
