// Controller wire structures: array accelerator, local NVRAM, events, lock management and raw messages.
#pragma once

#include "commands/structures/wire_layout.h"

// Sense (0xC1) and set (0xC0) array-accelerator configuration and status.
#define KDX_WIRE_MEMBERS_CACHE_CONFIG_STATUS(F, A)      \
    F(0, dwCacheDisabledMap, DWORD)                     \
    F(4, wReadCacheSize, WORD)                          \
    F(6, wWriteCacheSize, WORD)                         \
    F(8, bDisableFlag, BYTE)                            \
    F(9, wOffsetToExtendedCacheDisabledMap, WORD)       \
    F(11, wOffsetToExtendedCacheFailureMap, WORD)       \
    F(13, wOffsetToExtendedReadCacheDisabledMap, WORD)  \
    F(15, reserved3, RESERVED)                          \
    F(16, dwTotalStructureLength, DWORD)                \
    F(20, wMaximumLogicalDevicesSupported, WORD)        \
    F(22, wOffsetToExtendedWriteCacheDisabledMap, WORD) \
    F(24, dwFixedStructureLength, DWORD)                \
    A(28, reserved2, RESERVED, 4)                       \
    F(32, dwCacheFlags, DWORD)                          \
    F(36, wCacheDisableCode, WORD)                      \
    F(38, wTotalMemorySize, WORD)                       \
    F(40, wBatteryCount, WORD)                          \
    F(42, wBatteryStatus, WORD)                         \
    F(44, wParityReadErrors, WORD)                      \
    F(46, wParityWriteErrors, WORD)                     \
    A(48, bErrorLog, BYTE, 160)                         \
    F(208, wFailedBatteries, WORD)                      \
    F(210, bBoardPresent, BYTE)                         \
    F(211, dwCacheFailureMap, DWORD)                    \
    F(215, bMaxErrorLogEntries, BYTE)                   \
    F(216, bNVRAMLoadStatus, BYTE)                      \
    F(217, bMemorySizeShiftFactor, BYTE)                \
    F(218, wNonBatteryBackedMemorySize, WORD)           \
    F(220, bMemoryState, BYTE)                          \
    F(221, bCacheAutoRev, BYTE)                         \
    F(222, wTotalAvailableMemorySize, WORD)             \
    F(224, bPercentReadCache, BYTE)                     \
    F(225, bPercentWriteCache, BYTE)                    \
    F(226, bDefaultPercentReadCache, BYTE)              \
    F(227, bDefaultPercentWriteCache, BYTE)             \
    A(228, reserved1, RESERVED, 284)
// The members are packed with no alignment gaps: the byte at 8 is followed directly by a WORD at
// 9, and dwCacheFailureMap starts at the odd offset 211. Each offset equals the previous offset
// plus the previous member's size, and the last run closes the structure, 228 + 284 = 512.
// Registration adds up the sizes again, so a member carved out of a reserved run must shrink that
// run by the same amount; otherwise later members move and no longer match the controller's data.
// An array entry's last number counts elements, so a DWORD array takes four times that many bytes.
KDX_WIRE_STRUCTURE(CACHE_CONFIG_STATUS, 512)

// Flush or disable the cache (0xC2).
#define KDX_WIRE_MEMBERS_FLUSH_DISABLE_CACHE(F, A) \
    F(0, wDisableFlag, WORD)                       \
    A(2, reserved, RESERVED, 510)
KDX_WIRE_STRUCTURE(FLUSH_DISABLE_CACHE, 512)

// One error-log entry of the local NVRAM: lock-up data or power-on self-test results.
#define KDX_WIRE_MEMBERS_LOCAL_NVRAM_ERROR(F, A) \
    F(0, wTrapAddressHighOrPostResults, WORD)    \
    F(2, wLockupReasonOrPostError, WORD)         \
    F(4, dwRISUpdatesOrPostErrorDetail, DWORD)   \
    F(8, wFirmwareVersion, WORD)                 \
    F(10, wTrapAddressLow, WORD)
KDX_WIRE_STRUCTURE(LOCAL_NVRAM_ERROR, 12)

// Local NVRAM (0x43) of the controllers without a board identifier in it.
#define KDX_WIRE_MEMBERS_ORVATH_LOCAL_NVRAM(F, A) \
    F(0, dwGlobalConfigurationSignature, DWORD)   \
    A(4, dwConfigurationSignature, DWORD, 32)     \
    A(132, ErrorLog, LOCAL_NVRAM_ERROR, 16)       \
    F(324, bMemoryState, BYTE)                    \
    F(325, bBridgeRevision, BYTE)                 \
    F(326, bNVRAMFlags, BYTE)                     \
    A(327, sCurrentHostSerialNumber, CHAR, 16)    \
    F(343, wIncarnationNumber, WORD)              \
    A(345, sPreviousHostSerialNumber1, CHAR, 16)  \
    A(361, sPreviousHostSerialNumber2, CHAR, 16)  \
    A(377, sPreviousHostSerialNumber3, CHAR, 16)  \
    A(393, sAccessID, CHAR, 16)                   \
    A(409, reserved1, RESERVED, 613)              \
    F(1022, wChecksum, WORD)
KDX_WIRE_STRUCTURE(ORVATH_LOCAL_NVRAM, 1024)

// Local NVRAM (0x43), the previous layout with the board identifier first.
#define KDX_WIRE_MEMBERS_ULVANE_LOCAL_NVRAM(F, A) \
    F(0, dwBoardID, DWORD)                        \
    F(4, dwGlobalConfigurationSignature, DWORD)   \
    A(8, dwConfigurationSignature, DWORD, 32)     \
    A(136, ErrorLog, LOCAL_NVRAM_ERROR, 16)       \
    F(328, bMemoryState, BYTE)                    \
    F(329, bBridgeRevision, BYTE)                 \
    F(330, bNVRAMFlags, BYTE)                     \
    A(331, sCurrentHostSerialNumber, CHAR, 16)    \
    F(347, wIncarnationNumber, WORD)              \
    A(349, sPreviousHostSerialNumber1, CHAR, 16)  \
    A(365, sPreviousHostSerialNumber2, CHAR, 16)  \
    A(381, sPreviousHostSerialNumber3, CHAR, 16)  \
    A(397, sAccessID, CHAR, 16)                   \
    A(413, reserved1, RESERVED, 609)              \
    F(1022, wChecksum, WORD)
KDX_WIRE_STRUCTURE(ULVANE_LOCAL_NVRAM, 1024)

// Local NVRAM (0x43) with lock-up, PCI slot, SAS PHY settings and a second signature set.
#define KDX_WIRE_MEMBERS_KESTRIN_LOCAL_NVRAM(F, A) \
    F(0, bReserved2, RESERVED)                     \
    F(1, bGPIOFlag, BYTE)                          \
    F(2, dwBoardID, DWORD)                         \
    F(6, dwGlobalConfigurationSignature, DWORD)    \
    A(10, dwConfigurationSignature, DWORD, 32)     \
    A(138, ErrorLog, LOCAL_NVRAM_ERROR, 16)        \
    F(330, bMemoryState, BYTE)                     \
    F(331, bBridgeRevision, BYTE)                  \
    F(332, bNVRAMFlags, BYTE)                      \
    A(333, sCurrentHostSerialNumber, CHAR, 16)     \
    F(349, wIncarnationNumber, WORD)               \
    A(351, sPreviousHostSerialNumber1, CHAR, 16)   \
    A(367, sPreviousHostSerialNumber2, CHAR, 16)   \
    A(383, sPreviousHostSerialNumber3, CHAR, 16)   \
    A(399, sAccessID, CHAR, 16)                    \
    F(415, bLastLockup, BYTE)                      \
    F(416, bPCISlot, BYTE)                         \
    A(417, dwSASPhySettings, DWORD, 8)             \
    F(449, bPhySettingsValid, BYTE)                \
    F(450, bPhyEnable, BYTE)                       \
    F(451, bCLPFlags, BYTE)                        \
    A(452, bWWIDNumber, BYTE, 8)                   \
    A(460, dwConfigurationSignature2, DWORD, 32)   \
    A(588, reserved3, RESERVED, 256)               \
    A(844, reserved1, RESERVED, 178)               \
    F(1022, wChecksum, WORD)
KDX_WIRE_STRUCTURE(KESTRIN_LOCAL_NVRAM, 1024)

// Local NVRAM (0x43), 8 KiB: the previous layout plus a second checksummed area.
#define KDX_WIRE_MEMBERS_PENDREL_LOCAL_NVRAM(F, A) \
    F(0, bReserved2, RESERVED)                     \
    F(1, bGPIOFlag, BYTE)                          \
    F(2, dwBoardID, DWORD)                         \
    F(6, dwGlobalConfigurationSignature, DWORD)    \
    A(10, dwConfigurationSignature1, DWORD, 32)    \
    A(138, ErrorLog, LOCAL_NVRAM_ERROR, 16)        \
    F(330, bMemoryState, BYTE)                     \
    F(331, bBridgeRevision, BYTE)                  \
    F(332, bNVRAMFlags, BYTE)                      \
    A(333, sCurrentHostSerialNumber, CHAR, 16)     \
    F(349, wIncarnationNumber, WORD)               \
    A(351, sPreviousHostSerialNumber1, CHAR, 16)   \
    A(367, sPreviousHostSerialNumber2, CHAR, 16)   \
    A(383, sPreviousHostSerialNumber3, CHAR, 16)   \
    A(399, sAccessID, CHAR, 16)                    \
    F(415, bLastLockup, BYTE)                      \
    F(416, bPCISlot, BYTE)                         \
    A(417, dwSASPhySettings, DWORD, 8)             \
    F(449, bPhySettingsValid, BYTE)                \
    F(450, bPhyEnable, BYTE)                       \
    F(451, bCLPFlags, BYTE)                        \
    A(452, bWWIDNumber, BYTE, 8)                   \
    A(460, dwConfigurationSignature2, DWORD, 32)   \
    A(588, reserved3, RESERVED, 256)               \
    A(844, reserved2, RESERVED, 178)               \
    F(1022, wChecksum1, WORD)                      \
    A(1024, reserved1, RESERVED, 7166)             \
    F(8190, wChecksum2, WORD)
KDX_WIRE_STRUCTURE(PENDREL_LOCAL_NVRAM, 8192)

// The controller's event record.
#define KDX_WIRE_MEMBERS_NOTIFY_ON_EVENT(F, A) \
    F(0, dwRelativeControllerTime, DWORD)      \
    F(4, wEventClassCode, WORD)                \
    F(6, wEventSubClassCode, WORD)             \
    F(8, wEventDetailCode, WORD)               \
    A(10, bEventSpecificDataFields, BYTE, 64)  \
    A(74, sMessage, CHAR, 80)                  \
    F(154, dwEventTag, DWORD)                  \
    F(158, bEventDay, BYTE)                    \
    F(159, bEventMonth, BYTE)                  \
    F(160, wEventYear, WORD)                   \
    F(162, dwEventSeconds, DWORD)              \
    A(166, reserved2, RESERVED, 18)            \
    F(184, dwSSPFlags, DWORD)                  \
    A(188, reserved1, RESERVED, 324)
KDX_WIRE_STRUCTURE(NOTIFY_ON_EVENT, 512)

// Lock management (0xD4), sent by the storage-system lock and unlock.
#define KDX_WIRE_MEMBERS_LOCK_MANAGEMENT_BUFFER(F, A) F(0, dwLock, DWORD)
KDX_WIRE_STRUCTURE(LOCK_MANAGEMENT_BUFFER, 4)

// A 256-byte raw message.
#define KDX_WIRE_MEMBERS_MESSAGE(F, A) A(0, pMessage, BYTE, 256)
KDX_WIRE_STRUCTURE(MESSAGE, 256)
