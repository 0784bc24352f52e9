// Controller wire structures: configuration, identity, status and data of logical drives.
#pragma once

#include "commands/structures/wire_layout.h"

// Geometry a logical drive presents, nested in the logical-drive records.
#define KDX_WIRE_MEMBERS_DRIVE_PARAM_TABLE(F, A) \
    F(0, wMaxCylinders, WORD)                    \
    F(2, bMaxHeads, BYTE)                        \
    F(3, bTranslationSignature, BYTE)            \
    F(4, bPhysSectorsPerTrack, BYTE)             \
    F(5, wPreCompCylinder, WORD)                 \
    F(7, bMaxECCBurst, BYTE)                     \
    F(8, bDriveControl, BYTE)                    \
    F(9, wMaxPhysicalCylinders, WORD)            \
    F(11, bMaxPhysicalHeads, BYTE)               \
    F(12, wLandingZone, WORD)                    \
    F(14, bSectorsPerTrack, BYTE)                \
    F(15, bChecksum, BYTE)
// Lays out the buffers that configure, identify, label, reorder, mirror and profile logical
// drives, each as one member list expanded into a packed struct, its checks and its layout rows. A
// record used as a kind must be expanded first: DRIVE_PARAM_TABLE fills bytes 30 to 45 of
// LOGICAL_DRIVE_CONFIG, and 14 samples of 1740 bytes put dwStartDate at 24360. Changing a member's
// width shifts all later ones, so the build stops until their offsets and the size agree. Where a
// record carries offsets to extended areas, its struct covers just the fixed part, and
// dwTotalStructureLength gives the whole length. Packing leaves numbers unaligned, such as
// dwDriveFailureMap at byte 1.
KDX_WIRE_STRUCTURE(DRIVE_PARAM_TABLE, 16)

// Logical-drive configuration: sense 0x50, set 0x51, change 0x54, sense original 0x55,
// join or split 0x5E.
#define KDX_WIRE_MEMBERS_LOGICAL_DRIVE_CONFIG(F, A)       \
    F(0, dwSignature, DWORD)                              \
    F(4, wCPCPort, WORD)                                  \
    F(6, bDataDistributionMode, BYTE)                     \
    F(7, bSurfaceAnalysisControl, BYTE)                   \
    F(8, wPhysicalDrives, WORD)                           \
    F(10, wAssignedDrives, WORD)                          \
    F(12, wFaultToleranceMode, WORD)                      \
    F(14, wDrivesConsumedForFaultTolerance, WORD)         \
    F(16, qwBigBlocksInLogicalDrive, QWORD)               \
    F(24, wBlockSize, WORD)                               \
    A(26, reserved1, RESERVED, 3)                         \
    F(29, bNumberOfParityGroups, BYTE)                    \
    F(30, logicalDriveParamTable, DRIVE_PARAM_TABLE)      \
    F(46, dwDriveAssignmentMap, DWORD)                    \
    F(50, wDistribution, WORD)                            \
    F(52, dwSpareAssignmentMap, DWORD)                    \
    F(56, bBreakUpFlags, BYTE)                            \
    F(57, bConfigurationFlags, BYTE)                      \
    F(58, dwOtherVolumeSignature, DWORD)                  \
    F(62, wOS, WORD)                                      \
    F(64, bControllerOrder, BYTE)                         \
    F(65, bAdditionalInfo, BYTE)                          \
    F(66, dwDataOffset, DWORD)                            \
    F(70, bBackedOutWriteDrives, BYTE)                    \
    F(71, bParityDistributionMode, BYTE)                  \
    F(72, bParityShiftFactor, BYTE)                       \
    F(73, bBIOSDisableFlag, BYTE)                         \
    F(74, dwBlocksOnVolume, DWORD)                        \
    F(78, dwBlocksPerDrive, DWORD)                        \
    F(82, bConfigModMajorVer, BYTE)                       \
    F(83, bConfigModMinorVer, BYTE)                       \
    F(84, bGUIMajorVer, BYTE)                             \
    F(85, bGUIMinorVer, BYTE)                             \
    F(86, bGUIOptions, BYTE)                              \
    F(87, bLogicalDriveProperty, BYTE)                    \
    A(88, bScratchPad, BYTE, 10)                          \
    A(98, pbBigDriveAssignmentMap, BYTE, 16)              \
    A(114, pbBigSpareAssignmentMap, BYTE, 16)             \
    F(130, bSnapshotSourceVolume, BYTE)                   \
    F(131, bDriveTypeMixFlag, BYTE)                       \
    A(132, reserved2, RESERVED, 96)                       \
    F(228, bSnapshotResourceVolumeFlag, BYTE)             \
    F(229, bSnapshotRISCounter, BYTE)                     \
    F(230, wExtendedSnapshotSourceVolume, WORD)           \
    F(232, wOtherVolumeDriveNumber, WORD)                 \
    F(234, qwExtendedOffsetToData, QWORD)                 \
    F(242, qwExtendedBlocksPerDrive, QWORD)               \
    F(250, wOffsetToExtendedDriveAssignmentMap, WORD)     \
    F(252, wOffsetToExtendedSpareAssignmentMap, WORD)     \
    F(254, wOffsetToExtendedPhysicalDriveOrderList, WORD) \
    F(256, dwTotalStructureLength, DWORD)                 \
    F(260, wMaximumPhysicalDevicesSupported, WORD)        \
    F(262, wMaximumPhysicalDrivesPerLogicalUnit, WORD)    \
    F(264, dwFixedStructureLength, DWORD)                 \
    A(268, reserved3, RESERVED, 244)
KDX_WIRE_STRUCTURE(LOGICAL_DRIVE_CONFIG, 512)

// Identify logical drive (0x10).
#define KDX_WIRE_MEMBERS_IDENTIFY_LOGICAL_DRIVE(F, A) \
    F(0, wBlockSize, WORD)                            \
    F(2, dwBlocksOnVolume, DWORD)                     \
    F(6, logicalDriveParamTable, DRIVE_PARAM_TABLE)   \
    F(22, bFaultToleranceMode, BYTE)                  \
    F(23, reserved3, RESERVED)                        \
    F(24, bBIOSDisableFlag, BYTE)                     \
    F(25, reserved2, RESERVED)                        \
    F(26, dwVolumeIdentifier, DWORD)                  \
    A(30, sVolumeLabel, CHAR, 64)                     \
    F(94, qwBigBlocksInLogicalDrive, QWORD)           \
    A(102, bPage83Identifier, BYTE, 16)               \
    A(118, reserved1, RESERVED, 394)
KDX_WIRE_STRUCTURE(IDENTIFY_LOGICAL_DRIVE, 512)

// Sense logical-drive status (0x12).
#define KDX_WIRE_MEMBERS_LOGICAL_DRIVE_STATUS(F, A)         \
    F(0, bUnitStatus, BYTE)                                 \
    F(1, dwDriveFailureMap, DWORD)                          \
    A(5, wReadErrorCount, WORD, 32)                         \
    A(69, wWriteErrorCount, WORD, 32)                       \
    A(133, bDriveErrorData, BYTE, 256)                      \
    A(389, bDRQTimeOutCount, BYTE, 32)                      \
    F(421, dwBlocksLeftToRecover, DWORD)                    \
    F(425, bDriveRebuilding, BYTE)                          \
    A(426, wRemapCount, WORD, 32)                           \
    F(490, dwReplacementDriveMap, DWORD)                    \
    F(494, dwActiveSpareMap, DWORD)                         \
    F(498, bSpareStatus, BYTE)                              \
    A(499, bSpareToReplaceMap, BYTE, 32)                    \
    F(531, dwReplacedMarkedOKMap, DWORD)                    \
    F(535, bMediaExchanged, BYTE)                           \
    F(536, bCacheFailure, BYTE)                             \
    F(537, bExpandFailure, BYTE)                            \
    F(538, bUnitFlags, BYTE)                                \
    A(539, pbBigDriveFailureMap, BYTE, 16)                  \
    A(555, pwBigRemapCount, WORD, 128)                      \
    A(811, pbBigReplacementDriveMap, BYTE, 16)              \
    A(827, pbBigActiveSpareMap, BYTE, 16)                   \
    A(843, pbBigSpareToReplaceMap, BYTE, 128)               \
    A(971, pbBigReplacedMarkedOKMap, BYTE, 16)              \
    F(987, bBigDriveRebuilding, BYTE)                       \
    F(988, qwBigBlocksLeftToRecover, QWORD)                 \
    F(996, wNeverAccessedLBAZonesMap, WORD)                 \
    F(998, wUnwrittenLBAZonesMap, WORD)                     \
    F(1000, bSourceResourceVolumeFlag, BYTE)                \
    F(1001, bReplicaState, BYTE)                            \
    F(1002, wExtendedDriveRebuilding, WORD)                 \
    F(1004, wOffsetToExtendedDriveFailureMap, WORD)         \
    F(1006, wOffsetToExtendedReplacementDriveMap, WORD)     \
    F(1008, wOffsetToExtendedActiveSpareMap, WORD)          \
    F(1010, wOffsetToExtendedReplacedMarkedOKMap, WORD)     \
    F(1012, wOffsetToExtendedSpareToReplaceMap, WORD)       \
    F(1014, wOffsetToExtendedRemapCount, WORD)              \
    F(1016, wOffsetToDriveRebuildPercentage, WORD)          \
    F(1018, wMaximumPhysicalDevicesSupported, WORD)         \
    F(1020, dwTotalStructureLength, DWORD)                  \
    F(1024, wOffsetToExtendedRedundantPathFailureMap, WORD) \
    F(1026, reserved2, RESERVED)                            \
    F(1027, bRedundantCablingFlags, BYTE)                   \
    A(1028, pbBigRedundantPathFailureMap, BYTE, 16)         \
    F(1044, dwFixedStructureLength, DWORD)                  \
    A(1048, reserved1, RESERVED, 488)
KDX_WIRE_STRUCTURE(LOGICAL_DRIVE_STATUS, 1536)

// Label logical drive (0x57).
#define KDX_WIRE_MEMBERS_LABEL_LOGICAL_DRIVE(F, A) \
    F(0, dwLogicalDriveIdentifier, DWORD)          \
    A(4, pbLogicalDriveLabel, BYTE, 64)            \
    A(68, reserved, RESERVED, 444)
KDX_WIRE_STRUCTURE(LABEL_LOGICAL_DRIVE, 512)

// Reorder logical drives (0x56): one unit number per logical drive.
#define KDX_WIRE_MEMBERS_REORDER_LOGICAL_DRIVES(F, A) \
    A(0, pbUnitNumber, BYTE, 32)                      \
    F(32, wOffsetToExtendedUnitNumber, WORD)          \
    F(34, wMaximumLogicalDevicesSupported, WORD)      \
    F(36, dwTotalStructureLength, DWORD)              \
    F(40, dwFixedStructureLength, DWORD)              \
    A(44, reserved, RESERVED, 468)
KDX_WIRE_STRUCTURE(REORDER_LOGICAL_DRIVES, 512)

// Mirror drive pairs (0x5D): the drive paired with each physical drive.
#define KDX_WIRE_MEMBERS_MIRROR_DRIVE_PAIR_INFO(F, A)  \
    A(0, pwPairedDrive, WORD, 256)                     \
    F(512, wOffsetToExtendedPairedDrive, WORD)         \
    F(514, wMaximumPhysicalDrivesPerLogicalUnit, WORD) \
    F(516, dwTotalStructureLength, DWORD)              \
    F(520, dwFixedStructureLength, DWORD)              \
    A(524, reserved, RESERVED, 500)
KDX_WIRE_STRUCTURE(MIRROR_DRIVE_PAIR_INFO, 1024)

// One sample of volume profile counters.
#define KDX_WIRE_MEMBERS_VOLUME_PROFILE_DATA(F, A) \
    F(0, dwDate, DWORD)                            \
    A(4, qwReadRequest, QWORD, 24)                 \
    A(196, qwWriteRequest, QWORD, 24)              \
    A(388, qwBlocksRead, QWORD, 24)                \
    A(580, qwBlocksWritten, QWORD, 24)             \
    A(772, qwCacheHits, QWORD, 24)                 \
    A(964, qwFlushRequest, QWORD, 24)              \
    A(1156, qwPostedWriteByPass, QWORD, 24)        \
    A(1348, reserved, RESERVED, 392)
KDX_WIRE_STRUCTURE(VOLUME_PROFILE_DATA, 1740)

// Read volume profile (0xAD): 14 samples and the start date and time.
#define KDX_WIRE_MEMBERS_VOLUME_PROFILE_DATA_TOTAL(F, A) \
    A(0, volumeProfileData, VOLUME_PROFILE_DATA, 14)     \
    F(24360, dwStartDate, DWORD)                         \
    F(24364, dwStartTime, DWORD)
KDX_WIRE_STRUCTURE(VOLUME_PROFILE_DATA_TOTAL, 24368)

// One 512-byte block of logical-drive reads (0x20) and writes (0x30).
#define KDX_WIRE_MEMBERS_READ_WRITE_BUFFER(F, A) A(0, ARRAY, BYTE, 512)
KDX_WIRE_STRUCTURE(READ_WRITE_BUFFER, 512)

// A 5-byte transfer descriptor; no command transfers it.
#define KDX_WIRE_MEMBERS_TRANSFER_DATA(F, A) \
    F(0, address_high_direction, BYTE)       \
    F(1, address_low, WORD)                  \
    F(3, transfer_count, WORD)
KDX_WIRE_STRUCTURE(TRANSFER_DATA, 5)
