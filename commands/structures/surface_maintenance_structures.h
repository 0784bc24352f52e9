// Controller wire structures: background surface analysis and drive maintenance.
#pragma once

#include "commands/structures/wire_layout.h"

// Sense (0x70) and set (0x60) surface status.
#define KDX_WIRE_MEMBERS_SURFACE_STATUS(F, A)                     \
    F(0, wCurrentDrive, WORD)                                     \
    A(2, pbCurrentHead, BYTE, 32)                                 \
    A(34, pwCurrentCylinder, WORD, 32)                            \
    F(98, wTimerRemaining, WORD)                                  \
    F(100, wSurfaceDelay, WORD)                                   \
    A(102, pdwCurrentBlock, DWORD, 32)                            \
    A(230, pbSurfaceAnalysisStatus, BYTE, 8)                      \
    A(238, pdwInconsistentBlock, DWORD, 8)                        \
    A(270, pdwSurfaceAnalysisPassTime, DWORD, 32)                 \
    A(398, pdwSurfaceAnalysisPassCount, DWORD, 32)                \
    A(526, pwControllerResets, WORD, 32)                          \
    A(590, pdwBlocksReassigned, DWORD, 32)                        \
    A(718, pdwBigCurrentBlock, DWORD, 128)                        \
    A(1230, pbBigSurfaceAnalysisStatus, BYTE, 32)                 \
    A(1262, pdwBigInconsistentBlock, DWORD, 32)                   \
    F(1390, wCurrentVolume, WORD)                                 \
    F(1392, bInitializationPercentageComplete, BYTE)              \
    F(1393, reserved2, RESERVED)                                  \
    F(1394, dwOffsetToExtendedSurfaceAnalysisStatus, DWORD)       \
    F(1398, dwOffsetToExtendedSurfaceAnalysisPassTime, DWORD)     \
    F(1402, dwOffsetToExtendedSurfaceAnalysisPassCount, DWORD)    \
    F(1406, dwOffsetToExtendedControllerResets, DWORD)            \
    F(1410, dwOffsetToExtendedBlocksReassigned, DWORD)            \
    F(1414, dwOffsetToExtendedInconsistentBlock, DWORD)           \
    F(1418, dwOffsetToExtendedCurrentBlock, DWORD)                \
    F(1422, dwTotalStructureLength, DWORD)                        \
    F(1426, wMaximumLogicalDevicesSupported, WORD)                \
    F(1428, wMaximumPhysicalDevicesSupported, WORD)               \
    F(1430, dwFixedStructureLength, DWORD)                        \
    F(1434, dwOffsetToVolumeParityInconsistenciesRepaired, DWORD) \
    F(1438, dwOffsetToDriveParityInconsistenciesRepaired, DWORD)  \
    F(1442, dwOffsetToManualSurfaceControl, DWORD)                \
    F(1446, dwOffsetToControllerSurfaceAnalysis, DWORD)           \
    F(1450, dwOffsetToVolumeSurfaceAnalysis, DWORD)               \
    A(1454, reserved1, RESERVED, 82)
// Lays out the progress and settings of surface analysis and the maintenance flags of physical
// drives, as flat records that nest no other structure. SURFACE_STATUS holds small arrays of 8 or
// 32 elements, then larger ones of 32 or 128, then offsets to extended areas that lie past its
// 1536 bytes when the controller answers with a longer structure. Those offsets are 32 bits wide,
// while the one in MAINTENANCE_OPERATION is 16 bits, so code reading them must take the width from
// the layout. Array sizes fix what follows: 128 DWORDs from 718 end at 1230, where
// pbBigSurfaceAnalysisStatus starts. Many DWORDs are unaligned, such as pdwCurrentBlock at 102.
KDX_WIRE_STRUCTURE(SURFACE_STATUS, 1536)

// Set surface-analysis delay (0x60, the set-surface-status opcode with its own buffer).
#define KDX_WIRE_MEMBERS_SURFACE_DELAY(F, A) \
    F(0, wDelay, WORD)                       \
    A(2, reserved, RESERVED, 510)
KDX_WIRE_STRUCTURE(SURFACE_DELAY, 512)

// Surface-analysis options and the state of the current and last run.
#define KDX_WIRE_MEMBERS_SURFACE_ANALYSIS_SETTINGS(F, A) \
    F(0, dwOptions, DWORD)                               \
    F(4, wSurfaceAnalysisPriority, WORD)                 \
    F(6, wConcurrentIdleDelay, WORD)                     \
    F(8, bNextScanFrequency, BYTE)                       \
    A(9, bExpectedIdleTimeStart, BYTE, 7)                \
    A(16, bExpectedIdleTimeDuration, BYTE, 7)            \
    F(23, bCurrentRunState, BYTE)                        \
    F(24, wCurrentRunStartYear, WORD)                    \
    F(26, bCurrentRunStartMonth, BYTE)                   \
    F(27, bCurrentRunStartDay, BYTE)                     \
    F(28, dwCurrentRunStartTicks, DWORD)                 \
    F(32, bCurrentRunPercentComplete, BYTE)              \
    F(33, bLastRunState, BYTE)                           \
    F(34, wLastRunStatus, WORD)                          \
    F(36, wLastRunStartYear, WORD)                       \
    F(38, bLastRunStartMonth, BYTE)                      \
    F(39, bLastRunStartDay, BYTE)                        \
    F(40, dwLastRunStartTicks, DWORD)                    \
    F(44, wLastRunEndYear, WORD)                         \
    F(46, bLastRunEndMonth, BYTE)                        \
    F(47, bLastRunEndDay, BYTE)                          \
    F(48, dwLastRunEndTicks, DWORD)                      \
    F(52, bLastRunPercentComplete, BYTE)                 \
    A(53, reserved, RESERVED, 11)
KDX_WIRE_STRUCTURE(SURFACE_ANALYSIS_SETTINGS, 64)

// Sense (0x17) and set (0x16) maintenance.
#define KDX_WIRE_MEMBERS_MAINTENANCE_OPERATION(F, A) \
    F(0, dwDuration, DWORD)                          \
    F(4, dwElapsed, DWORD)                           \
    A(8, pbMaintenanceFlags, BYTE, 256)              \
    F(264, wOffsetToExtendedMaintenanceFlags, WORD)  \
    F(266, wMaximumPhysicalDevicesSupported, WORD)   \
    F(268, dwTotalStructureLength, DWORD)            \
    F(272, dwFixedStructureLength, DWORD)            \
    A(276, reserved, RESERVED, 236)
KDX_WIRE_STRUCTURE(MAINTENANCE_OPERATION, 512)
